#pragma once

#include "platform/keysymlevels.h"

#include <QString>

#include <memory>

// The keymap the compositor gives every client with a keyboard (wl_keyboard.keymap), read on a Wayland
// connection of its own, without a window. Such a client is never given the focus, so it never learns
// the locked layout group: the first group is taken, which is the only one of a single-layout desktop.
// The keyboard is asked for only once the seat says it has one: mutter 43 crashes when a client asks
// before (a headless mutter has none until a remote desktop session brings its virtual keyboard).
class CompositorKeymap final : public KeysymLevels
{
public:
    CompositorKeymap();
    ~CompositorKeymap() override;
    CompositorKeymap(const CompositorKeymap&) = delete;
    CompositorKeymap& operator=(const CompositorKeymap&) = delete;

    // False when there is no Wayland display or no seat on it.
    bool isAvailable() const;
    QString unavailableReason() const { return m_reason; }

    void refresh() override;
    bool isKnown() const override;
    std::optional<int> levelOf(quint32 keysym) const override;

private:
    // Keeps the Wayland and xkbcommon types out of everything that includes this header.
    struct Connection;
    std::unique_ptr<Connection> m_wayland;
    QString m_reason;
};
