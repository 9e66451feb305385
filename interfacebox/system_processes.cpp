// Reading /proc: directory names that are all digits, their comm, stat and fd entries.
#include "system_processes.h"
#include "system_roots.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace interfacebox {
namespace {
namespace fs = std::filesystem;

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Field 7 of stat, after the command name in parentheses (which may itself hold blanks and
// parentheses, hence the last ')').
long controllingTty(const fs::path& statFile) {
    const std::string stat = firstLine(statFile);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::size_t at = close + 1;
    for (int field = 3; field <= 7; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) return -1;
        const auto end = stat.find(' ', at);
        if (field == 7) {
            const std::string value = stat.substr(at, end == std::string::npos ? end : end - at);
            if (!allDigits(value) || value.size() > 10) return -1;
            const long tty = std::stol(value);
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
    p.tty = controllingTty(dir / "stat");
    return p;
}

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

std::vector<ProcessEntry> ListProcesses() {
    return collect([](const fs::path&) { return true; });
}

std::vector<ProcessEntry> ProcessesNamed(const std::string& name) {
    return collect([&](const fs::path& dir) { return firstLine(dir / "comm") == name; });
}

std::vector<ProcessEntry> ProcessesHolding(const std::string& devicePath) {
    std::error_code ec;
    std::string wanted = devicePath;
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

long TtyNumber(const std::string& majorMinor) {
    const auto colon = majorMinor.find(':');
    if (colon == std::string::npos) return -1;
    const std::string major = majorMinor.substr(0, colon);
    std::string minor = majorMinor.substr(colon + 1);
    while (!minor.empty() && (minor.back() == '\n' || minor.back() == ' '))
        minor.pop_back();
    if (!allDigits(major) || !allDigits(minor) || major.size() > 6 || minor.size() > 8) return -1;
    const long ma = std::stol(major);
    const long mi = std::stol(minor);
    if (ma > 0xFFF || mi > 0xFFFFF) return -1;
    // The encoding of the stat file's tty_nr: minor bits 0-7 and 20-31, major bits 8-19.
    return (mi & 0xFF) | (ma << 8) | ((mi & ~0xFFL) << 12);
}

} // namespace interfacebox
