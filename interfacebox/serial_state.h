// The module's serial state, shared by the link and protocol code.
#pragma once

namespace interfacebox {

struct SerialState {
    bool connected = false;
    int handle = 0;     // descriptor, 0 = none, -1 after a failed open
    int linkHandle = 0; // descriptor once the open succeeded
};

SerialState& serialState();

} // namespace interfacebox
