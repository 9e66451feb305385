// Reading /proc: directory names that are all digits, their comm, stat and fd entries.
#include "system_processes.h"
#include "system_roots.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace interfacebox {
namespace {
namespace fs = std::filesystem;

// An empty name is never taken as a process id, so "" is rejected before any digit check.
bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns an empty string when the file cannot be opened or is empty, for example when the process
// ended before its comm was read.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A run of at most 10 decimal digits (no sign, nothing else); -1 otherwise. No exceptions,
// and 64 bits, so that a 32-bit long (armhf) cannot overflow.
std::int64_t decimal(const std::string& digits) {
    if (!allDigits(digits) || digits.size() > 10) return -1;
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// Field 7 of a stat line, after the command name in parentheses (which may itself hold
// blanks and parentheses, hence the last ')'); -1 for none.
std::int64_t controllingTty(const std::string& stat) {
    // Searches from the last ')' so that a name like "a) b (c" cannot shift the fields. For "42
    // (my (x) prog) S 1 42 42 34817 ..." the loop steps over state, ppid, pgrp and session, and
    // field 7 gives 34817.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::size_t at = close + 1;
    for (int field = 3; field <= 7; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) return -1;
        const auto end = stat.find(' ', at);
        if (field == 7) {
            const std::int64_t tty =
                decimal(stat.substr(at, end == std::string::npos ? end : end - at));
            // A tty_nr of 0 means no controlling terminal. It is folded into -1 together with
            // unparsable fields, so callers only test for a negative value.
            return tty == 0 ? -1 : tty;
        }
        at = end;
    }
    return -1;
}

ProcessEntry entryFor(const fs::path& dir, const std::string& pid) {
    ProcessEntry p;
    p.pid = pid;
    p.name = firstLine(dir / "comm");
    if (p.name.empty()) p.name.push_back('?');
    return p;
}

// Entries that are not all digits, and this process itself, are skipped. A directory error ends
// the scan quietly with what was found so far. The result is sorted by command name, and equal
// names keep no defined order.
template <typename Keep> std::vector<ProcessEntry> collect(Keep keep) {
    std::vector<ProcessEntry> found;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(systemRoots().proc, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!allDigits(pid) || pid == self) continue;
        if (keep(it->path())) found.push_back(entryFor(it->path(), pid));
    }
    std::sort(found.begin(), found.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.name < b.name; });
    return found;
}
} // namespace

std::vector<std::int64_t> ControllingTerminals() {
    std::vector<std::int64_t> ttys;
    const std::string root = systemRoots().proc;
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return ttys;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string pid = entry->d_name;
        if (!allDigits(pid) || pid == self) continue;
        // The root always ends in '/' because SetSystemRoots normalises it, so plain concatenation
        // gives "/proc/123/stat".
        const int fd = ::open((root + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue; // the process ended meanwhile
        char buffer[512];
        // One read of at most 511 bytes is enough, because field 7 lies near the start of the stat
        // line.
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0) continue;
        const std::int64_t tty = controllingTty(std::string(buffer, static_cast<std::size_t>(n)));
        // A linear search keeps each terminal once. Many processes share one terminal, so the list
        // stays short.
        if (tty >= 0 && std::find(ttys.begin(), ttys.end(), tty) == ttys.end()) ttys.push_back(tty);
    }
    ::closedir(dir);
    return ttys;
}

std::vector<ProcessEntry> ProcessesNamed(const std::string& name) {
    return collect([&](const fs::path& dir) { return firstLine(dir / "comm") == name; });
}

std::vector<ProcessEntry> ProcessesHolding(const std::string& devicePath) {
    std::error_code ec;
    std::string wanted = devicePath;
    // Resolving links lets "/dev/serial/by-id/..." match a descriptor that the kernel shows as
    // "/dev/ttyUSB0". The given path is compared as well, in case resolving fails.
    const fs::path real = fs::canonical(devicePath, ec);
    if (!ec) wanted = real.string();
    return collect([&](const fs::path& dir) {
        std::error_code fdEc;
        for (fs::directory_iterator fd(dir / "fd", fdEc), end; !fdEc && fd != end;
             fd.increment(fdEc)) {
            std::error_code linkEc;
            const std::string target = fs::read_symlink(fd->path(), linkEc).string();
            if (!linkEc && (target == wanted || target == devicePath)) return true;
        }
        return false;
    });
}

std::string ProcessText(const ProcessEntry& p) {
    return p.name + " (PID " + p.pid + ")";
}

// For example, "4:64\n" has the newline stripped from the minor, so the major is 4 and the minor
// is 64. The result is 64 | (4 << 8) = 1088. "136:5" gives 34821.
std::int64_t TtyNumber(const std::string& majorMinor) {
    const auto colon = majorMinor.find(':');
    if (colon == std::string::npos) return -1;
    std::string minorText = majorMinor.substr(colon + 1);
    while (!minorText.empty() && (minorText.back() == '\n' || minorText.back() == ' '))
        minorText.pop_back();
    const std::int64_t major = decimal(majorMinor.substr(0, colon));
    const std::int64_t minor = decimal(minorText);
    // These limits match the 12 major and 20 minor bits of the encoding below.
    if (major < 0 || minor < 0 || major > 0xFFF || minor > 0xFFFFF) return -1;
    // The encoding of the stat file's tty_nr: minor bits 0-7 and 20-31, major bits 8-19.
    return (minor & 0xFF) | (major << 8) | ((minor & ~std::int64_t{0xFF}) << 12);
}

} // namespace interfacebox
