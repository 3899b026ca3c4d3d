#pragma once

#include "support/desktopsession.h"

// A headless KDE Plasma compositor of the test's own: kwin_wayland on a virtual output, inside a private
// session bus, with the keyboard layouts the test asks for (kxkbrc, read before KWin starts). Debian's
// kwin_wayland carries a file capability that a container without it cannot execute; a plain copy of
// the binary runs. The session is a process group of its own, and all of it ends with the object.
class KdeSession : public DesktopSession
{
public:
    KdeSession();

    // Empty when a session can be started here, else why not (for a visible skip).
    static QString unavailableReason();

    // Starts KWin with these layouts (the first one active) and waits for its Wayland socket and its
    // session bus; false, with errorString(), when it could not.
    bool start(const QStringList& layouts, int timeoutMs = 30000);

    // Adds the session bus and XDG_CURRENT_DESKTOP=KDE.
    QProcessEnvironment environment() const override;

private:
    QString m_socket;
    QString m_busAddress;
};
