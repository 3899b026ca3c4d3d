#include "support/gnomesession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

namespace {

const QString socketName = QStringLiteral("wl-test");
const QString supportDir = QStringLiteral(KWELTA_GNOME_SUPPORT_DIR);
// The system's interpreter, the one Debian's python3-pyatspi and python3-gi serve, whatever else the
// PATH offers first.
const QString python = QStringLiteral("/usr/bin/python3");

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

} // namespace

GnomeSession::GnomeSession()
    : DesktopSession(QStringLiteral("session.log"), QStringLiteral("(no output from the session)"))
{}

GnomeSession::~GnomeSession()
{
    stop();
}

QString GnomeSession::unavailableReason()
{
    if (const QString missing =
            missingProgram({"mutter", "dbus-run-session", "dbus-daemon", "dbus-update-activation-environment"});
        !missing.isEmpty())
        return missing;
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
    return sessionUserReason(QStringLiteral("the session must not run as root"));
}

bool GnomeSession::start(const QString& layout, int timeoutMs)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    const QString runtimeDir = folder() + QStringLiteral("/runtime");
    const QString script = folder() + QStringLiteral("/session.sh");
    QFile scriptFile(script);
    if (!QDir().mkpath(runtimeDir) || !scriptFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot make the session's folders in %1").arg(folder());
        return false;
    }
    scriptFile.write(QString::fromLatin1(sessionScript).arg(supportDir, socketName).toUtf8());
    scriptFile.close();
    if (!grant(script) || !makeFolders(runtimeDir, runtimeDir))
        return false;

    // A clean environment: nothing of the caller's desktop or bus may leak in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), m_runtimeDir);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("LAYOUT"), layout);
    QStringList command = wrapper();
    // dbus-run-session ends with mutter; the death signal must not reach mutter through setpriv's own
    // child, so the session is ended by stop() rather than by it.
    command.removeAll(QStringLiteral("--pdeathsig=TERM"));
    command += QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), script};
    if (!launch(command, environment, timeoutMs, QStringLiteral("The session")))
        return false;

    const QString socket = m_runtimeDir + u'/' + socketName;
    const auto up = [&] {
        m_busAddress = fileText(m_runtimeDir + QStringLiteral("/bus")).trimmed();
        return !m_busAddress.isEmpty() && QFileInfo::exists(socket);
    };
    return waitUntil(up, QDeadlineTimer(timeoutMs), QStringLiteral("mutter did not come up"));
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
    awaitProcessEnd();
    endStragglers();
}

QProcessEnvironment GnomeSession::environment() const
{
    QProcessEnvironment environment = DesktopSession::environment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    return environment;
}

std::unique_ptr<QProcess> GnomeSession::answerDialog(Answer answer, int timeoutMs) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    const QStringList command =
        wrapper() + QStringList{python, QStringLiteral("-u"), supportDir + QStringLiteral("/answerdialog.py"),
                                answer == Answer::Share ? QStringLiteral("share") : QStringLiteral("cancel"),
                                QString::number(timeoutMs / 1000.0)};
    process->start(command.constFirst(), command.mid(1));
    return process;
}
