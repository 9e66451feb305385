// ioctl interposed in the test executable: answers TIOCGSERIAL for registered paths.
#include "fake_uart_type.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <linux/serial.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fakes {
namespace {
std::map<std::string, int>& uartTypes() {
    static std::map<std::string, int> types;
    return types;
}

bool fakeSerialInfo(int fd, void* arg) {
    if (uartTypes().empty()) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    const auto type = uartTypes().find(std::string(path, static_cast<std::size_t>(n)));
    if (type == uartTypes().end()) return false;
    auto* info = static_cast<serial_struct*>(arg);
    *info = serial_struct{};
    info->type = type->second;
    return true;
}
} // namespace

void SetUartType(const std::string& path, int type) {
    uartTypes()[path] = type;
}
void ClearUartTypes() {
    uartTypes().clear();
}

} // namespace fakes

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (request == TIOCGSERIAL && fakes::fakeSerialInfo(fd, arg)) return 0;
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto next = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, request, arg);
}
