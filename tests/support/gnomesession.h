#pragma once

#include "support/desktopsession.h"

#include <memory>

// A headless GNOME of the test's own: mutter with a virtual monitor inside a private session bus, which
// starts the desktop's portal services (xdg-desktop-portal and its GNOME backend) and the accessibility
// bus on demand, as a GNOME login does. gnome-shell needs logind and does not start here; mutter is the
// compositor the portal's GNOME backend talks to. The runtime folder is also the session's home.
class GnomeSession : public DesktopSession
{
public:
    GnomeSession();
    ~GnomeSession() override;

    // Empty when a session can be started here, else why not (for a visible skip).
    static QString unavailableReason();

    // Starts the session with the keyboard layout (an XKB layout name) and waits for the compositor's
    // Wayland socket; false, with errorString(), when it could not.
    bool start(const QString& layout, int timeoutMs = 30000);
    // Ends mutter, and with it the session bus and its services, then the system bus and localed's
    // stand-in, which nothing else ends.
    void stop() override;

    // Adds the session bus and the desktop's name.
    QProcessEnvironment environment() const override;

    enum class Answer { Share, Cancel };
    // Starts answering the desktop's "Remote desktop" consent dialog through the accessibility bus, as a
    // user would: it waits for the dialog, then allows remote interaction and shares, or cancels. The
    // process prints "shared" or "cancelled" and ends with 0; it ends with 1 when no dialog came.
    std::unique_ptr<QProcess> answerDialog(Answer answer, int timeoutMs) const;

private:
    QString m_busAddress;
};
