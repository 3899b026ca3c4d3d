#include "support/gnomesession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// An unprivileged user every Debian system has; the test's files are handed to it only for the test.
constexpr const char* sessionUser = "nobody";
constexpr int stopTimeoutMs = 5000;
const QString socketName = QStringLiteral("wl-test");
const QString supportDir = QStringLiteral(KWELTA_GNOME_SUPPORT_DIR);
// The system's interpreter, the one Debian's python3-pyatspi and python3-gi serve, whatever else the
// PATH offers first.
const QString python = QStringLiteral("/usr/bin/python3");

bool isRoot()
{
    return ::geteuid() == 0;
}

// Inside the private session bus. mutter takes its keyboard layout from localed at start (gnome-shell
// would set it later, but does not run here), so a stand-in for localed answers on a bus of its own
// that mutter sees as the system bus. The desktop's name and the display go into the bus's activation
// environment: the portal services it starts pick their GNOME backend by the name, and that backend
// cannot show its dialog without the display. Every process the session starts that the bus does not
// end by itself is listed in pids, for stop().
const char sessionScript[] = R"(#!/bin/sh
echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus.tmp" && mv "$HOME/bus.tmp" "$HOME/bus"
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=%2
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$HOME/system-bus" --nofork --nopidfile &
echo $! >> "$HOME/pids"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$HOME/system-bus"
for i in $(seq 100); do [ -S "$HOME/system-bus" ] && break; sleep 0.05; done
/usr/bin/python3 -u "%1/localestandin.py" "$LAYOUT" > "$HOME/locale.out" &
echo $! >> "$HOME/pids"
for i in $(seq 200); do grep -q ready "$HOME/locale.out" 2>/dev/null && break; sleep 0.05; done
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
echo $$ >> "$HOME/pids"
exec mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display=%2
)";

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

GnomeSession::GnomeSession()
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
                         // A test that dies leaves no client behind.
                         QStringLiteral("--pdeathsig=TERM"), QStringLiteral("--")};
        }
    }
}

GnomeSession::~GnomeSession()
{
    stop();
}

QString GnomeSession::unavailableReason()
{
    for (const char* program : {"mutter", "dbus-run-session", "dbus-daemon", "dbus-update-activation-environment"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                .arg(QLatin1String(program));
    }
    for (const char* service : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gnome"}) {
        if (!QFileInfo(QLatin1String(service)).isExecutable())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                .arg(QLatin1String(service));
    }
    QProcess modules;
    modules.start(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi, gi")});
    if (!modules.waitForFinished(stopTimeoutMs * 2) || modules.exitStatus() != QProcess::NormalExit ||
        modules.exitCode() != 0)
        return QStringLiteral("python3-pyatspi is not installed (scripts/install-deps.sh installs it), so "
                              "nothing can answer the desktop's consent dialog");
    if (isRoot()) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return QStringLiteral("the session must not run as root, and setpriv (util-linux) is missing to run "
                                  "it as %1")
                .arg(QLatin1String(sessionUser));
        if (!::getpwnam(sessionUser))
            return QStringLiteral("the session must not run as root, and there is no user %1 to run it as")
                .arg(QLatin1String(sessionUser));
    }
    return {};
}

bool GnomeSession::grant(const QString& path) const
{
    if (!isRoot())
        return true;
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path});
    return chown.waitForFinished(stopTimeoutMs) && chown.exitStatus() == QProcess::NormalExit && chown.exitCode() == 0;
}

bool GnomeSession::start(const QString& layout, int timeoutMs)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    m_runtimeDir = m_dir.filePath(QStringLiteral("runtime"));
    const QString script = m_dir.filePath(QStringLiteral("session.sh"));
    QFile scriptFile(script);
    if (!QDir().mkpath(m_runtimeDir) || !scriptFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot make the session's folders in %1").arg(m_dir.path());
        return false;
    }
    scriptFile.write(QString::fromLatin1(sessionScript).arg(supportDir, socketName).toUtf8());
    scriptFile.close();
    // The runtime folder is both HOME and XDG_RUNTIME_DIR, and Wayland's must be the user's alone.
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!grant(m_runtimeDir) || !grant(script)) {
        m_error = QStringLiteral("Cannot give the session's folders to the user %1").arg(m_uid);
        return false;
    }

    // A clean environment: nothing of the caller's desktop or bus may leak in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), m_runtimeDir);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("LAYOUT"), layout);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("session.log")));
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("session.log")), QIODevice::Append);
    QStringList command = m_wrapper;
    // dbus-run-session ends with mutter; the death signal must not reach mutter through setpriv's own
    // child, so the session is ended by stop() rather than by it.
    command.removeAll(QStringLiteral("--pdeathsig=TERM"));
    command += QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), script};
    m_process.start(command.constFirst(), command.mid(1));
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("The session did not start: %1").arg(m_process.errorString());
        return false;
    }

    const QDeadlineTimer deadline(timeoutMs);
    const QString socket = m_runtimeDir + u'/' + socketName;
    while (m_busAddress.isEmpty() || !QFileInfo::exists(socket)) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("mutter did not come up:\n%1").arg(log());
            stop();
            return false;
        }
        QThread::msleep(20);
        m_busAddress = fileText(m_runtimeDir + QStringLiteral("/bus")).trimmed();
    }
    return true;
}

void GnomeSession::stop()
{
    if (m_runtimeDir.isEmpty())
        return;
    // mutter first (its end ends dbus-run-session, which ends the session bus, and with the bus the
    // services it started), then the system bus and localed's stand-in, which nothing else ends, even
    // where mutter has ended by itself (a crash) and dbus-run-session with it. A number whose process
    // has gone may have been given to another one since: only a process of this session is ended.
    const QStringList pids = fileText(m_runtimeDir + QStringLiteral("/pids")).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = pids.crbegin(); it != pids.crend(); ++it) {
        const pid_t pid = pid_t(it->toInt());
        const QString environment = fileText(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid > 0 && environment.contains(QStringLiteral("HOME=") + m_runtimeDir + QChar(0)))
            ::kill(pid, SIGTERM);
    }
    QFile::remove(m_runtimeDir + QStringLiteral("/pids"));
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(stopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(stopTimeoutMs);
    }
}

QProcessEnvironment GnomeSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "SWAYSOCK", "DBUS_SYSTEM_BUS_ADDRESS", "SESSION_MANAGER"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("HOME"), m_runtimeDir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtimeDir + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_runtimeDir + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_runtimeDir + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return environment;
}

std::unique_ptr<QProcess> GnomeSession::answerDialog(Answer answer, int timeoutMs) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    const QStringList command =
        m_wrapper + QStringList{python, QStringLiteral("-u"), supportDir + QStringLiteral("/answerdialog.py"),
                                answer == Answer::Share ? QStringLiteral("share") : QStringLiteral("cancel"),
                                QString::number(timeoutMs / 1000.0)};
    process->start(command.constFirst(), command.mid(1));
    return process;
}

QString GnomeSession::log() const
{
    const QString text = fileText(m_dir.filePath(QStringLiteral("session.log")));
    return text.isEmpty() ? QStringLiteral("(no output from the session)") : text.right(4000);
}
