// Status texts of the device layer that the window, the recorders and the headless modes
// show alike.
#pragma once

namespace interfacebox {

// A box stopped answering (or its port went away) and the simulation took over.
inline constexpr char kConnectionLostStatus[] = " Verbindung getrennt, Simulation aktiv.";

} // namespace interfacebox
