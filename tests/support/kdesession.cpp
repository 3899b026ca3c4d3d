#include "support/kdesession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString socketName = QStringLiteral("wl-kde-test");

} // namespace

KdeSession::KdeSession()
    : DesktopSession(QStringLiteral("kwin.log"), QStringLiteral("(no KWin output)"), Ending::ProcessGroup)
{}

QString KdeSession::unavailableReason()
{
    if (const QString missing =
            missingProgram({"kwin_wayland", "dbus-run-session", "dbus-update-activation-environment"});
        !missing.isEmpty())
        return missing;
    return sessionUserReason(QStringLiteral("KWin's session must not run as root"));
}

bool KdeSession::start(const QStringList& layouts, int timeoutMs)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    const QString home = folder() + QStringLiteral("/home");
    const QString kwin = folder() + QStringLiteral("/kwin_wayland");
    const QString script = folder() + QStringLiteral("/session.sh");
    const QString busFile = home + QStringLiteral("/session-bus");
    if (!QDir().mkpath(home + QStringLiteral("/.config"))) {
        m_error = QStringLiteral("Cannot make the session's folders in %1").arg(folder());
        return false;
    }
    // A copy carries no file capability, which an unprivileged container cannot grant at exec.
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)) {
        m_error = QStringLiteral("Cannot copy kwin_wayland into %1").arg(folder());
        return false;
    }
    QFile kxkbrc(home + QStringLiteral("/.config/kxkbrc"));
    QFile scriptFile(script);
    if (!kxkbrc.open(QIODevice::WriteOnly) || !scriptFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot write the session's files in %1").arg(folder());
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
    if (!makeFolders(folder() + QStringLiteral("/runtime"), home))
        return false;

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
    const QStringList command =
        wrapper() +
        QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), script, busFile, kwin, socketName};
    if (!launch(command, environment, timeoutMs, QStringLiteral("KWin's session")))
        return false;

    const QString socket = m_runtimeDir + u'/' + socketName;
    const auto up = [&] {
        if (m_busAddress.isEmpty())
            m_busAddress = fileText(busFile).trimmed();
        return !m_busAddress.isEmpty() && QFile::exists(socket);
    };
    if (!waitUntil(up, QDeadlineTimer(timeoutMs), QStringLiteral("KWin did not come up")))
        return false;
    m_socket = socket;
    return true;
}

QProcessEnvironment KdeSession::environment() const
{
    QProcessEnvironment environment = DesktopSession::environment();
    // An absolute path: libwayland takes it as it is, whoever's runtime folder it lies in.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}
