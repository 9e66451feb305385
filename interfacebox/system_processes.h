// The process table as /proc shows it, read the way a port diagnosis needs it: who runs, who
// holds a device open, which terminal is whose controlling terminal. Processes come and go
// while it is read; one that vanished is simply not there.
#pragma once

#include <string>
#include <vector>

namespace interfacebox {

struct ProcessEntry {
    std::string pid;
    std::string name; // the command name (comm), "?" when unreadable
    long tty = -1;    // the controlling terminal as the kernel encodes it (tty_nr), -1: none
};

// Every process but this one.
std::vector<ProcessEntry> ListProcesses();

// The processes with the given command name.
std::vector<ProcessEntry> ProcessesNamed(const std::string& name);

// The processes with a descriptor open on the device (links resolved). Other users' descriptors
// stay hidden unless we are root; their processes are not found here.
std::vector<ProcessEntry> ProcessesHolding(const std::string& devicePath);

// "name (PID n)".
std::string ProcessText(const ProcessEntry& p);

// The kernel's tty_nr for a device number "major:minor" as sysfs writes it; -1 if it is none.
long TtyNumber(const std::string& majorMinor);

} // namespace interfacebox
