#pragma once

#include "support/desktopsession.h"

// A headless sway of the test's own: no screen, no input devices, the pixman renderer, and a config of
// the test's. sway refuses to run as root, so there it runs as the session's user.
class SwaySession : public DesktopSession
{
public:
    SwaySession();

    // Empty when a session can be started here, else why not (for a visible skip).
    static QString unavailableReason();

    // Starts sway with these lines after the test's usual ones (a headless output, XWayland where it is
    // installed) and waits for its Wayland and IPC sockets; false, with errorString(), when it could not.
    bool start(const QStringList& configLines, int timeoutMs = 15000);

    // Adds XWayland's DISPLAY, and no session bus: nothing waits for a tray host or a portal that is not
    // there.
    QProcessEnvironment environment() const override;
    // Runs swaymsg with the arguments; its standard output, or an empty array when it failed.
    QByteArray message(const QStringList& arguments) const;
    // The X display of the session's XWayland; empty when there is none.
    QString x11Display() const { return m_x11Display; }

    // The process of the window that has the focus, as sway has it; 0 for none.
    qint64 focusedPid() const;
    // Asks sway to give the focus to the window of that process.
    bool focus(qint64 pid) const;

private:
    QString m_socket;
    QString m_ipcSocket;
    QString m_x11Display;
};
