// The paths behind port discovery and the diagnoses, replaceable by tests.
#include "system_roots.h"
#include "device_state.h"
#include "port_diagnosis.h"
#include "ports.h"

namespace interfacebox {
namespace {
// This is the one shared instance. Readers get it read-only through systemRoots, and only the
// setters below change it.
SystemRoots& roots() {
    static SystemRoots r;
    return r;
}

// An empty path falls back to the real default, which is never empty, so back() is safe.
// "/tmp/fake" becomes "/tmp/fake/".
std::string directory(const std::string& path, const char* fallback) {
    std::string d = path.empty() ? std::string(fallback) : path;
    if (d.back() != '/') d += '/';
    return d;
}
} // namespace

const SystemRoots& systemRoots() {
    return roots();
}

namespace detail {
void ResetSystemRoots() {
    roots() = {};
}
} // namespace detail

void SetSystemRoots(const SystemRoots& r) {
    // A default-constructed SystemRoots supplies the real paths used as fallbacks.
    const SystemRoots real;
    roots().sysClassTty = directory(r.sysClassTty, real.sysClassTty.c_str());
    roots().sysBusUsb = directory(r.sysBusUsb, real.sysBusUsb.c_str());
    roots().dev = directory(r.dev, real.dev.c_str());
    roots().proc = directory(r.proc, real.proc.c_str());
    roots().sysClassI2cAdapter = directory(r.sysClassI2cAdapter, real.sysClassI2cAdapter.c_str());
    roots().etc = directory(r.etc, real.etc.c_str());
}

// Only the two named roots change. The rest are kept, and everything passes through
// SetSystemRoots, so an empty argument restores that root's real path.
void SetPortDiscoveryRoots(const std::string& sysClassTty, const std::string& dev) {
    SystemRoots r = roots();
    r.sysClassTty = sysClassTty;
    r.dev = dev;
    SetSystemRoots(r);
}

void SetPortDiagnosisProcRoot(const std::string& proc) {
    SystemRoots r = roots();
    r.proc = proc;
    SetSystemRoots(r);
}

} // namespace interfacebox
