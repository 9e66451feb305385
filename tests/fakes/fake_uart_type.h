// The kernel's answer to TIOCGSERIAL for chosen device paths. Linked into a test executable
// (object library fake_uart_type), it provides the process's ioctl: for a registered path it
// reports the given port type, every other request goes on to the C library. No UART needed.
#pragma once

#include <string>

namespace fakes {

// path: the file as the kernel names an open descriptor of it (absolute, links resolved).
void SetUartType(const std::string& path, int type);
void ClearUartTypes();

} // namespace fakes
