#pragma once

#include "platform/keyboardinjector.h"

#include <memory>

// Key events through KWin's own fake input protocol (org_kde_kwin_fake_input, version 4), on a Wayland
// connection of its own. KWin 5.27 offers neither the virtual keyboard protocol nor a RemoteDesktop
// portal that types every character; it offers fake input, without asking the user, to a program whose
// desktop entry names the interface (see KwinInterfaceEntry). The keys are the compositor's own, so the
// characters come from the user's current keymap and layout, with Shift and AltGr as the layout has them.
class KwinFakeInputKeyboard final : public KeyboardInjector
{
public:
    KwinFakeInputKeyboard();
    ~KwinFakeInputKeyboard() override;
    KwinFakeInputKeyboard(const KwinFakeInputKeyboard&) = delete;
    KwinFakeInputKeyboard& operator=(const KwinFakeInputKeyboard&) = delete;

    // The interfaces a desktop entry has to name for KWin to offer them to this backend.
    static const char* const requiredInterfaces;

    bool isAvailable() const override;
    void beginBurst() override;
    void endBurst(BurstDone done) override;
    std::optional<KeyChord> chordForCharacter(char32_t character) override;
    std::optional<quint32> keyForVirtualKey(quint8 virtualKey) override;
    std::optional<quint32> modifierKey(ModifierKey modifier) override;
    bool isCapsLockOn() override;
    // XKB keycodes, as the keymap has them; the protocol takes them less 8 (evdev codes).
    void sendKey(quint32 key, bool down) override;

    // Whether the compositor listed the fake input interface for this program at all.
    bool isOffered() const;
    // Why the backend is not available, for the log; empty when it is.
    QString unavailableReason() const;

private:
    // Keeps the Wayland and XKB types out of everything that includes this header.
    struct Connection;
    std::unique_ptr<Connection> m_wayland;
};
