#include "support/swaysession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

constexpr int messageTimeoutMs = 5000;

// The pid of the focused node in sway's tree, searched depth first; 0 when none is focused.
qint64 focusedPid(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("pid")).toInteger();
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            if (const qint64 pid = focusedPid(child.toObject()))
                return pid;
        }
    }
    return 0;
}

} // namespace

SwaySession::SwaySession()
    : DesktopSession(QStringLiteral("sway.log"), QStringLiteral("(no sway output)"))
{}

QString SwaySession::unavailableReason()
{
    if (const QString missing = missingProgram({"sway", "swaymsg"}); !missing.isEmpty())
        return missing;
    return sessionUserReason(QStringLiteral("sway refuses to run as root"));
}

bool SwaySession::start(const QStringList& configLines, int timeoutMs)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    if (!makeFolders(folder() + QStringLiteral("/runtime"), folder() + QStringLiteral("/home")))
        return false;
    const QString config = folder() + QStringLiteral("/sway.config");
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot write sway's configuration in %1").arg(folder());
        return false;
    }
    // sway puts XWayland's display into its own environment, which only its children see.
    const QString displayFile = m_home + QStringLiteral("/x11-display");
    const bool xwayland = !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty();
    const QStringList lines = QStringList{xwayland ? QStringLiteral("exec echo \"$DISPLAY\" > %1").arg(displayFile)
                                                   : QStringLiteral("xwayland disable"),
                                          QStringLiteral("output HEADLESS-1 resolution 1024x768")} +
                              configLines;
    configFile.write(lines.join(u'\n').toUtf8() + '\n');
    configFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK", "XDG_CONFIG_HOME"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("HOME"), m_home);
    if (!launch(wrapper() + QStringList{QStringLiteral("sway"), QStringLiteral("-c"), config}, environment, timeoutMs,
                QStringLiteral("sway")))
        return false;

    // The sockets appear once the compositor is up; the folder is the session's own, so whatever socket
    // shows up there is sway's.
    const QDeadlineTimer deadline(timeoutMs);
    const QDir runtime(m_runtimeDir);
    const auto socketsFound = [&] {
        for (const QString& name : runtime.entryList(QDir::System | QDir::Files)) {
            if (name.startsWith(u"wayland-") && !name.endsWith(u".lock"))
                m_socket = runtime.filePath(name);
            else if (name.startsWith(u"sway-ipc."))
                m_ipcSocket = runtime.filePath(name);
        }
        return !m_socket.isEmpty() && !m_ipcSocket.isEmpty();
    };
    if (!waitUntil(socketsFound, deadline, QStringLiteral("sway did not come up")))
        return false;
    const auto displayKnown = [&] {
        m_x11Display = fileText(displayFile).trimmed();
        return !xwayland || !m_x11Display.isEmpty();
    };
    if (!waitUntil(displayKnown, deadline, QStringLiteral("sway did not say where XWayland is")))
        return false;
    // The IPC socket can exist a moment before sway answers on it.
    return waitUntil(
        [&] {
            return !message({QStringLiteral("-t"), QStringLiteral("get_outputs")}).isEmpty();
        },
        deadline, QStringLiteral("sway does not answer on its IPC socket"));
}

QProcessEnvironment SwaySession::environment() const
{
    QProcessEnvironment environment = DesktopSession::environment();
    if (!m_x11Display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_x11Display);
    // An absolute path: libwayland takes it as it is, whoever's runtime folder it lies in.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return environment;
}

QByteArray SwaySession::message(const QStringList& arguments) const
{
    QProcess swaymsg;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SWAYSOCK"), m_ipcSocket);
    swaymsg.setProcessEnvironment(environment);
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    if (!swaymsg.waitForFinished(messageTimeoutMs) || swaymsg.exitStatus() != QProcess::NormalExit ||
        swaymsg.exitCode() != 0)
        return {};
    return swaymsg.readAllStandardOutput();
}

qint64 SwaySession::focusedPid() const
{
    const QJsonDocument tree = QJsonDocument::fromJson(message({QStringLiteral("-t"), QStringLiteral("get_tree")}));
    return ::focusedPid(tree.object());
}

bool SwaySession::focus(qint64 pid) const
{
    return !message({QStringLiteral("[pid=%1] focus").arg(pid)}).isEmpty();
}
