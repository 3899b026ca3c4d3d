#pragma once

#include <QtGlobal>

#include <optional>

// Where the desktop's own keymap puts keysyms. A backend that hands the compositor keysyms (the
// RemoteDesktop portal) depends on it: mutter types a keysym only when its current layout has it, and
// by itself reaches only the first three levels of a key.
class KeysymLevels
{
public:
    virtual ~KeysymLevels() = default;

    // Takes in a keymap the desktop has given or changed since.
    virtual void refresh() = 0;
    // Whether the desktop has told its keymap yet; levelOf() knows nothing before.
    virtual bool isKnown() const = 0;
    // The level (0: plain, 1: Shift, 2: AltGr, 3: Shift+AltGr) of the first key of the current layout
    // that has the keysym; nullopt when none has it.
    virtual std::optional<int> levelOf(quint32 keysym) const = 0;
};
