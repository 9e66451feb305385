// Linux i2c-dev access and the module's bus primitives.
#include "i2c_bus.h"
#include "device_state.h"
#include "file_kind.h"
#include "interfacebox.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace interfacebox {

LinuxI2cBus::~LinuxI2cBus() {
    close();
}

bool LinuxI2cBus::open(const std::string& devicePath) {
    close();
    // The path comes from a settings file: it must never make the program write to a user's
    // file or hang on a FIFO or a terminal. Its type is looked at before it is opened (opening
    // some devices has effects of its own); only a character device of the I2C class that
    // answers the adapter request counts as a bus; nothing is ever written before a target
    // was selected.
    struct stat seen {};
    if (::stat(devicePath.c_str(), &seen) != 0) {
        m_openError = errno;
        return false;
    }
    const auto kind = S_ISCHR(seen.st_mode) ? CharDeviceClass(seen.st_rdev) : std::nullopt;
    if (!S_ISCHR(seen.st_mode) || (kind && *kind != "i2c-dev")) {
        m_openError = ENOTTY;
        return false;
    }
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_openError = errno == EISDIR ? ENOTTY : errno;
        return false;
    }
    struct stat st {};
    unsigned long functions = 0;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != seen.st_rdev ||
        ::ioctl(fd, I2C_FUNCS, &functions) < 0 || !(functions & I2C_FUNC_I2C)) {
        ::close(fd);
        m_openError = ENOTTY;
        return false;
    }
    m_openError = 0;
    // i2c-dev transfers do not depend on the flag; a blocking descriptor is what it expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    return true;
}

void LinuxI2cBus::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_openError = ENOENT;
    }
    m_fd = -1;
    m_selected = false;
}

bool LinuxI2cBus::select(std::uint8_t address) {
    m_selected = m_fd >= 0 && ::ioctl(m_fd, I2C_SLAVE, static_cast<unsigned long>(address)) >= 0;
    return m_selected;
}

bool LinuxI2cBus::write(const std::uint8_t* bytes, int count) {
    return m_selected && ::write(m_fd, bytes, static_cast<size_t>(count)) == count;
}

int LinuxI2cBus::read(std::uint8_t* buffer, int count) {
    if (!m_selected) return -1;
    auto n = ::read(m_fd, buffer, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int>(n);
}

namespace {
std::unique_ptr<I2cBus>& busSlot() {
    static std::unique_ptr<I2cBus> bus = std::make_unique<LinuxI2cBus>();
    return bus;
}
} // namespace

I2cBus& CurrentI2cBus() {
    return *busSlot();
}

void SetI2cBus(std::unique_ptr<I2cBus> bus) {
    busSlot() = bus ? std::move(bus) : std::make_unique<LinuxI2cBus>();
}

I2cAddresses& i2cAddresses() {
    static I2cAddresses addresses;
    return addresses;
}

namespace detail {
void ResetI2cBus() {
    SetI2cBus(nullptr);
    i2cAddresses() = {};
}
} // namespace detail

void I2COpenBus() {
    CurrentI2cBus().open(i2cAddresses().busPath);
}
void I2CCloseBus() {
    CurrentI2cBus().close();
}
void I2CSelectDevice(std::uint8_t address) {
    CurrentI2cBus().select(address);
}
void I2CWrite(const std::uint8_t* bytes, int count) {
    CurrentI2cBus().write(bytes, count);
}
int I2CRead(std::uint8_t* buffer, int count) {
    return CurrentI2cBus().read(buffer, count);
}
std::uint8_t I2CAddressLcd() {
    return i2cAddresses().lcd;
}
std::uint8_t I2CAddressDin() {
    return i2cAddresses().din;
}
std::uint8_t I2CAddressDout() {
    return i2cAddresses().dout;
}

} // namespace interfacebox
