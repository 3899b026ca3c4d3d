#include "support/kdesession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// An unprivileged user every Debian system has; the test's files are handed to it only for the test.
constexpr const char* sessionUser = "nobody";
constexpr int stopTimeoutMs = 5000;
const QString socketName = QStringLiteral("wl-kde-test");

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

KdeSession::KdeSession()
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

KdeSession::~KdeSession()
{
    stop();
}

QString KdeSession::unavailableReason()
{
    for (const char* program : {"kwin_wayland", "dbus-run-session", "dbus-update-activation-environment"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                .arg(QLatin1String(program));
    }
    if (isRoot()) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return QStringLiteral("KWin's session runs as %1, and setpriv (util-linux) is missing")
                .arg(QLatin1String(sessionUser));
        if (!::getpwnam(sessionUser))
            return QStringLiteral("there is no user %1 to run KWin's session as").arg(QLatin1String(sessionUser));
    }
    return {};
}

bool KdeSession::grant(const QString& path) const
{
    if (!isRoot())
        return true;
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path});
    return chown.waitForFinished(stopTimeoutMs) && chown.exitStatus() == QProcess::NormalExit && chown.exitCode() == 0;
}

bool KdeSession::start(const QStringList& layouts, int timeoutMs)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    m_runtimeDir = m_dir.filePath(QStringLiteral("runtime"));
    m_home = m_dir.filePath(QStringLiteral("home"));
    const QString kwin = m_dir.filePath(QStringLiteral("kwin_wayland"));
    const QString script = m_dir.filePath(QStringLiteral("session.sh"));
    const QString busFile = m_home + QStringLiteral("/session-bus");
    if (!QDir().mkpath(m_runtimeDir) || !QDir().mkpath(m_home + QStringLiteral("/.config"))) {
        m_error = QStringLiteral("Cannot make the session's folders in %1").arg(m_dir.path());
        return false;
    }
    // A copy carries no file capability, which an unprivileged container cannot grant at exec.
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)) {
        m_error = QStringLiteral("Cannot copy kwin_wayland into %1").arg(m_dir.path());
        return false;
    }
    QFile kxkbrc(m_home + QStringLiteral("/.config/kxkbrc"));
    QFile scriptFile(script);
    if (!kxkbrc.open(QIODevice::WriteOnly) || !scriptFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot write the session's files in %1").arg(m_dir.path());
        return false;
    }
    kxkbrc.write("[Layout]\nLayoutList=" + layouts.join(u',').toUtf8() + "\nUse=true\n");
    kxkbrc.close();
    // Inside the private bus: the bus's address for the test, the environment that activated services
    // (the portals) need, then the compositor itself.
    scriptFile.write("#!/bin/sh\n"
                     "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$1\"\n"
                     "dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE "
                     "QT_QPA_PLATFORM\n"
                     "exec \"$2\" --virtual --width 1280 --height 800 --socket \"$3\" --no-lockscreen "
                     "--no-global-shortcuts --no-kactivities\n");
    scriptFile.close();
    QFile::setPermissions(script,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    if (!grant(m_runtimeDir) || !grant(m_home)) {
        m_error = QStringLiteral("Cannot give the session's folders to the user %1").arg(m_uid);
        return false;
    }
    // Wayland's runtime folder must be the user's alone.
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A clean environment: nothing of the developer's own desktop leaks into the session.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The software renderer: no GPU here.
    environment.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q"));
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("kwin.log")));
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("kwin.log")), QIODevice::Append);
    // A process group of its own: ending the session must end everything in it (KWin, the bus, the
    // services the bus started), and dbus-run-session leaves KWin running when it is ended alone.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    const QStringList command =
        m_wrapper +
        QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), script, busFile, kwin, socketName};
    m_process.start(command.constFirst(), command.mid(1));
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("KWin's session did not start: %1").arg(m_process.errorString());
        return false;
    }

    const QDeadlineTimer deadline(timeoutMs);
    const QString socket = m_runtimeDir + u'/' + socketName;
    while (m_busAddress.isEmpty() || !QFile::exists(socket)) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("KWin did not come up:\n%1").arg(log());
            stop();
            return false;
        }
        QThread::msleep(20);
        QFile bus(busFile);
        if (m_busAddress.isEmpty() && bus.open(QIODevice::ReadOnly))
            m_busAddress = QString::fromLocal8Bit(bus.readAll()).trimmed();
    }
    m_socket = socket;
    return true;
}

void KdeSession::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(m_process.processId());
    ::kill(-group, SIGTERM);
    if (!m_process.waitForFinished(stopTimeoutMs))
        m_process.kill();
    m_process.waitForFinished(stopTimeoutMs);
    // Whatever in the group outlived its parent (a service the bus started) goes too.
    QThread::msleep(100);
    ::kill(-group, SIGKILL);
}

QProcessEnvironment KdeSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "SWAYSOCK", "I3SOCK"})
        environment.remove(QLatin1String(name));
    // An absolute path: libwayland takes it as it is, whoever's runtime folder it lies in.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}

QString KdeSession::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("kwin.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no KWin output)");
    return QString::fromLocal8Bit(file.readAll().right(4000));
}
