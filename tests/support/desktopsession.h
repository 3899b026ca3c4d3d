#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/types.h>

// What every headless desktop of a test shares: a folder of the test's that the session's user can
// reach, a private runtime folder and a home, the session's own process with its output in a log file,
// and the environment its programs need. Compositors and the buses around them refuse or misbehave as
// root, so as root the session and its programs run as an unprivileged user (nobody) through setpriv;
// as any other user they run as that user. Every wait is bounded, and the session does not outlive the
// object.
class DesktopSession
{
public:
    virtual ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Ends the session's process (and, for a session in a process group of its own, the whole group).
    virtual void stop();

    // The words to put before a program so that it runs as the session's user (none when that is us).
    QStringList wrapper() const { return m_wrapper; }
    // What a program of the session needs: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, HOME and the XDG folders
    // under it, Qt on its Wayland plugin, and whatever the desktop adds.
    virtual QProcessEnvironment environment() const;
    // Makes a file or folder (and what it holds) the session user's, so that its programs can use it.
    bool grant(const QString& path) const;

    // The session user's home, where its programs keep their configuration.
    QString home() const { return m_home; }
    QString folder() const { return m_dir.path(); }
    QString errorString() const { return m_error; }
    // The end of what the session's process said.
    QString log() const;

protected:
    static constexpr int stopTimeoutMs = 5000;
    // An unprivileged user every Debian system has; the test's files are handed to it only for the test.
    static constexpr const char* sessionUser = "nobody";

    enum class Ending { Process, ProcessGroup };

    // logName: the file in folder() that takes the process's output; missingLog: what log() says without it.
    DesktopSession(const QString& logName, const QString& missingLog, Ending ending = Ending::Process);

    static bool isRoot();
    // Empty when every program is on the PATH, else which one is missing.
    static QString missingProgram(std::initializer_list<const char*> programs);
    // Empty when the session can run as its user here; else why not, after whyNotRoot.
    static QString sessionUserReason(const QString& whyNotRoot);
    static QString fileText(const QString& path);

    // Makes the runtime folder (private to the session's user, as Wayland wants it) and the home, and
    // hands both to the session's user; false, with errorString(), when it could not.
    bool makeFolders(const QString& runtimeDir, const QString& home);
    // Starts the command as the session's process; false, with errorString(), when it did not start.
    bool launch(const QStringList& command, const QProcessEnvironment& environment, int timeoutMs, const QString& what);
    // Waits until the condition holds, while the session's process runs; on failure the session is
    // stopped and errorString() is failure with the end of the log.
    bool waitUntil(const std::function<bool()>& condition, const QDeadlineTimer& deadline, const QString& failure);
    // Waits for the session's process to end, and kills it when it does not.
    void awaitProcessEnd();
    // Ends whatever of the session still runs once its process has ended: first asked, then killed.
    void endStragglers();

    QString m_runtimeDir;
    QString m_home;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcess m_process;
    QString m_error;

private:
    void endProcess();
    // The processes whose environment names the session's runtime folder.
    QList<pid_t> sessionProcesses() const;

    QTemporaryDir m_dir;
    QStringList m_wrapper;
    QString m_logFile;
    QString m_missingLog;
    Ending m_ending;
};
