// The modifier keys held at this moment, as the pages' hosts ask for them at a click or a
// program step. The window has one source that all its hosts read, so holding Ctrl there
// reaches the recorders, the program run, the firmware upload and the overview alike.
#pragma once

class HeldKeys {
public:
    virtual ~HeldKeys() = default;
    virtual bool ctrl() const = 0;
    // Only the right Shift key: the left one keeps its ordinary meaning in the pages.
    virtual bool rightShift() const = 0;
};
