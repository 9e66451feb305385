// The held keys as the toolkit reports them, for the window; a test can hold Ctrl on it.
#pragma once

#include "held_keys.h"

#include <optional>

class DesktopHeldKeys : public HeldKeys {
public:
    // Starts watching the Shift keys when an application exists.
    DesktopHeldKeys();
    bool ctrl() const override;
    bool rightShift() const override;
    // Ctrl held (true) or released (false) whatever the keyboard says; nothing: the keyboard.
    void holdCtrl(std::optional<bool> held) { m_heldCtrl = held; }

private:
    std::optional<bool> m_heldCtrl;
};
