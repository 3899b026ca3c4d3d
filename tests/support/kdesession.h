#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A headless KDE Plasma compositor of the test's own: kwin_wayland on a virtual output, inside a private
// session bus, with the keyboard layouts the test asks for (kxkbrc, read before KWin starts). As root,
// KWin and the programs of the session run as an unprivileged user (nobody) through setpriv, with a
// private runtime folder that is also their home. Debian's kwin_wayland carries a file capability that
// a container without it cannot execute; a plain copy of the binary runs. Every wait is bounded, and
// the compositor does not outlive the object.
class KdeSession
{
public:
    KdeSession();
    ~KdeSession();
    KdeSession(const KdeSession&) = delete;
    KdeSession& operator=(const KdeSession&) = delete;

    // Empty when a session can be started here, else why not (for a visible skip).
    static QString unavailableReason();

    // Starts KWin with these layouts (the first one active) and waits for its Wayland socket and its
    // session bus; false, with errorString(), when it could not.
    bool start(const QStringList& layouts, int timeoutMs = 30000);
    void stop();

    // The words to put before a program so that it runs as the session's user (none when that is us).
    QStringList wrapper() const { return m_wrapper; }
    // What a program of the session needs: WAYLAND_DISPLAY, the session bus, XDG_CURRENT_DESKTOP=KDE,
    // HOME and the XDG folders under it, Qt on its Wayland plugin.
    QProcessEnvironment environment() const;
    // Makes a file or folder (and what it holds) the session user's, so that its programs can use it.
    bool grant(const QString& path) const;

    // The session user's home, where KWin reads its configuration and the applications folder.
    QString home() const { return m_home; }
    QString folder() const { return m_dir.path(); }
    QString errorString() const { return m_error; }
    QString log() const;

private:
    QTemporaryDir m_dir;
    QString m_runtimeDir;
    QString m_home;
    QString m_socket;
    QString m_busAddress;
    QStringList m_wrapper;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcess m_process;
    QString m_error;
};
