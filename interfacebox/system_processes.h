// The process table as /proc shows it, read the way a port diagnosis needs it: who runs, who
// holds a device open, which terminal is whose controlling terminal. Processes come and go
// while it is read; one that vanished is simply not there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace interfacebox {

struct ProcessEntry {
    std::string pid;
    std::string name; // the command name (comm), "?" when unreadable
};

// The controlling terminals of all processes but this one, as the kernel encodes them
// (tty_nr), each once. Read every second by the port scan, so it reads one file a process
// and nothing more.
std::vector<std::int64_t> ControllingTerminals();

// The processes with the given command name.
std::vector<ProcessEntry> ProcessesNamed(const std::string& name);

// The processes with a descriptor open on the device (links resolved). Other users' descriptors
// stay hidden unless we are root; their processes are not found here.
std::vector<ProcessEntry> ProcessesHolding(const std::string& devicePath);

// "name (PID n)".
std::string ProcessText(const ProcessEntry& p);

// The kernel's tty_nr for a device number "major:minor" as sysfs writes it; -1 if it is none.
std::int64_t TtyNumber(const std::string& majorMinor);

} // namespace interfacebox
