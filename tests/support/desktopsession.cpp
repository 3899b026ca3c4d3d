#include "support/desktopsession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>

DesktopSession::DesktopSession(const QString& logName, const QString& missingLog, Ending ending)
    : m_logFile(m_dir.filePath(logName))
    , m_missingLog(missingLog)
    , m_ending(ending)
{
    // Folders under it are the session user's; it has to be able to reach them.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    m_uid = ::geteuid();
    m_gid = ::getegid();
    if (isRoot()) {
        if (const passwd* user = ::getpwnam(sessionUser)) {
            m_uid = user->pw_uid;
            m_gid = user->pw_gid;
            m_wrapper = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(m_uid),
                         QStringLiteral("--regid=%1").arg(m_gid), QStringLiteral("--init-groups"),
                         // A test that dies leaves no compositor or client behind.
                         QStringLiteral("--pdeathsig=TERM"), QStringLiteral("--")};
        }
    }
}

DesktopSession::~DesktopSession()
{
    // A derived session's own stop() has run in its destructor; this ends what is left.
    endProcess();
    endStragglers();
}

void DesktopSession::stop()
{
    endProcess();
    endStragglers();
}

QList<pid_t> DesktopSession::sessionProcesses() const
{
    QList<pid_t> found;
    if (m_runtimeDir.isEmpty())
        return found;
    // The runtime folder is the session's own, so a process that has it in its environment is one of
    // the session's, whatever started it; a number reused by another process does not match.
    const QByteArray marker = "XDG_RUNTIME_DIR=" + m_runtimeDir.toLocal8Bit() + '\0';
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (!isNumber || pid == ::getpid())
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && ('\0' + environment.readAll()).contains('\0' + marker))
            found.append(pid);
    }
    return found;
}

void DesktopSession::endStragglers()
{
    // Services the session's buses started end when their bus goes, but a moment later; a test's next
    // session, or the next test, must not meet them.
    QDeadlineTimer deadline(stopTimeoutMs);
    bool terminated = false;
    for (QList<pid_t> left = sessionProcesses(); !left.isEmpty(); left = sessionProcesses()) {
        if (deadline.hasExpired()) {
            for (const pid_t pid : left)
                ::kill(pid, SIGKILL);
            return;
        }
        if (!std::exchange(terminated, true)) {
            for (const pid_t pid : left)
                ::kill(pid, SIGTERM);
        }
        QThread::msleep(20);
    }
}

void DesktopSession::endProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_ending == Ending::Process) {
        m_process.terminate();
        awaitProcessEnd();
        return;
    }
    const pid_t group = pid_t(m_process.processId());
    ::kill(-group, SIGTERM);
    awaitProcessEnd();
    // Whatever in the group outlived its parent (a service the bus started) goes too.
    QThread::msleep(100);
    ::kill(-group, SIGKILL);
}

void DesktopSession::awaitProcessEnd()
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(stopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(stopTimeoutMs);
    }
}

bool DesktopSession::isRoot()
{
    return ::geteuid() == 0;
}

QString DesktopSession::missingProgram(std::initializer_list<const char*> programs)
{
    for (const char* program : programs) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                .arg(QLatin1String(program));
    }
    return {};
}

QString DesktopSession::sessionUserReason(const QString& whyNotRoot)
{
    if (!isRoot())
        return {};
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("%1, and setpriv (util-linux) is missing to run it as %2")
            .arg(whyNotRoot, QLatin1String(sessionUser));
    if (!::getpwnam(sessionUser))
        return QStringLiteral("%1, and there is no user %2 to run it as").arg(whyNotRoot, QLatin1String(sessionUser));
    return {};
}

QString DesktopSession::fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool DesktopSession::grant(const QString& path) const
{
    if (!isRoot())
        return true;
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path});
    return chown.waitForFinished(stopTimeoutMs) && chown.exitStatus() == QProcess::NormalExit && chown.exitCode() == 0;
}

bool DesktopSession::makeFolders(const QString& runtimeDir, const QString& home)
{
    m_runtimeDir = runtimeDir;
    m_home = home;
    if (!QDir().mkpath(m_runtimeDir) || !QDir().mkpath(m_home)) {
        m_error = QStringLiteral("Cannot make the session's folders in %1").arg(folder());
        return false;
    }
    // Wayland's runtime folder must be the user's alone.
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!grant(m_runtimeDir) || (m_home != m_runtimeDir && !grant(m_home))) {
        m_error = QStringLiteral("Cannot give the session's folders to the user %1").arg(m_uid);
        return false;
    }
    return true;
}

bool DesktopSession::launch(const QStringList& command, const QProcessEnvironment& environment, int timeoutMs,
                            const QString& what)
{
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(m_logFile);
    m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
    if (m_ending == Ending::ProcessGroup) {
        // A process group of its own: ending the session must end everything in it (the compositor, the
        // bus, the services the bus started), and dbus-run-session leaves its child running when it is
        // ended alone.
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
    }
    m_process.start(command.constFirst(), command.mid(1));
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(what, m_process.errorString());
        return false;
    }
    return true;
}

bool DesktopSession::waitUntil(const std::function<bool()>& condition, const QDeadlineTimer& deadline,
                               const QString& failure)
{
    while (!condition()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = failure + QStringLiteral(":\n") + log();
            stop();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the caller's own desktop, X server or buses may reach the session's programs.
    for (const char* name : {"DISPLAY", "SWAYSOCK", "I3SOCK", "DBUS_SYSTEM_BUS_ADDRESS", "SESSION_MANAGER"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return environment;
}

QString DesktopSession::log() const
{
    const QString text = fileText(m_logFile);
    return text.isEmpty() ? m_missingLog : text.right(4000);
}
