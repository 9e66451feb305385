// The cause of a failed port open, told the way a user can act on it.
#include "port_diagnosis.h"
#include "interfacebox.h"
#include "terminal_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace interfacebox {
namespace {
std::string procRoot = "/proc/";

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return "$USER";
}

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The programs with an open descriptor on the device, as "name (PID n)". Processes of other
// users keep their descriptors hidden unless we are root; they are simply not found.
std::vector<std::string> holders(const std::string& devicePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string wanted = devicePath;
    const fs::path real = fs::canonical(devicePath, ec);
    if (!ec) wanted = real.string();
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> found;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!allDigits(pid) || pid == self) continue;
        std::error_code fdEc;
        for (fs::directory_iterator fd(it->path() / "fd", fdEc); !fdEc && fd != end;
             fd.increment(fdEc)) {
            std::error_code linkEc;
            const fs::path target = fs::read_symlink(fd->path(), linkEc);
            if (linkEc || (target.string() != wanted && target.string() != devicePath)) continue;
            std::ifstream commFile(it->path() / "comm");
            std::string name;
            std::getline(commFile, name);
            found.push_back((name.empty() ? std::string("?") : name) + " (PID " + pid + ")");
            break;
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string existingPorts() {
    std::string names = ListSerialPorts();
    if (names.empty()) return "keine (ist die Box angesteckt?)";
    for (std::size_t i = 0; (i = names.find(',', i)) != std::string::npos; i += 2)
        names.replace(i, 1, ", ");
    return names;
}
} // namespace

void SetPortDiagnosisProcRoot(const std::string& proc) {
    procRoot = proc.empty() ? "/proc/" : proc;
    if (procRoot.back() != '/') procRoot += '/';
}

std::string PortOpenFailureText(const std::string& port, int err) {
    if (auto refusal = TerminalRefusalText(port, err)) return *refusal;
    const std::string path = "/dev/" + port;
    switch (err) {
    case EACCES:
    case EPERM: {
        const std::string user = userName();
        return "Keine Berechtigung für " + path + ": der Benutzer " + user +
               " ist nicht in der Gruppe dialout. Abhilfe: sudo usermod -aG dialout " + user +
               ", danach ab- und wieder anmelden.";
    }
    case EBUSY: {
        const std::vector<std::string> programs = holders(path);
        if (programs.empty())
            return path + " ist von einem anderen Programm belegt. Abhilfe: das Programm "
                          "beenden, das die Schnittstelle offen hält (Terminal, Arduino-IDE).";
        std::string list;
        for (const std::string& p : programs)
            list += (list.empty() ? "" : ", ") + p;
        return path + " ist belegt von " + list + ". Abhilfe: dieses Programm beenden oder " +
               "dort die Verbindung trennen.";
    }
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return "Die Schnittstelle " + path + " gibt es nicht. Vorhanden: " + existingPorts() + ".";
    default:
        return path + " lässt sich nicht öffnen: " + std::strerror(err) + ".";
    }
}

} // namespace interfacebox
