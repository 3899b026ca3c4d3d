#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

// A headless GNOME of the test's own: mutter with a virtual monitor inside a private session bus, which
// starts the desktop's portal services (xdg-desktop-portal and its GNOME backend) and the accessibility
// bus on demand, as a GNOME login does. gnome-shell needs logind and does not start here; mutter is the
// compositor the portal's GNOME backend talks to. The session bus and what runs on it refuse or
// misbehave as root, so as root everything runs as an unprivileged user (nobody) with a private runtime
// folder. Every wait is bounded, and nothing of the session outlives the object.
class GnomeSession
{
public:
    GnomeSession();
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // Empty when a session can be started here, else why not (for a visible skip).
    static QString unavailableReason();

    // Starts the session with the keyboard layout (an XKB layout name) and waits for the compositor's
    // Wayland socket; false, with errorString(), when it could not.
    bool start(const QString& layout, int timeoutMs = 30000);
    void stop();

    // The words to put before a program so that it runs as the session's user (none when that is us).
    QStringList wrapper() const { return m_wrapper; }
    // What a program of the session needs: WAYLAND_DISPLAY, the session bus, XDG_RUNTIME_DIR, HOME, the
    // desktop's name, Qt on its Wayland plugin.
    QProcessEnvironment environment() const;
    // Makes a file or folder (and what it holds) the session user's, so that its programs can use it.
    bool grant(const QString& path) const;

    enum class Answer { Share, Cancel };
    // Starts answering the desktop's "Remote desktop" consent dialog through the accessibility bus, as a
    // user would: it waits for the dialog, then allows remote interaction and shares, or cancels. The
    // process prints "shared" or "cancelled" and ends with 0; it ends with 1 when no dialog came.
    std::unique_ptr<QProcess> answerDialog(Answer answer, int timeoutMs) const;

    QString folder() const { return m_dir.path(); }
    QString errorString() const { return m_error; }
    // The end of what the compositor and the bus's services said.
    QString log() const;

private:
    QTemporaryDir m_dir;
    QString m_runtimeDir;
    QString m_busAddress;
    QStringList m_wrapper;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcess m_process;
    QString m_error;
};
