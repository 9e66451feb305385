// The I2C bus seam: the Linux i2c-dev bus in the program, a fake bus with chip models in tests.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

namespace interfacebox {

class I2cBus {
public:
    virtual ~I2cBus() = default;
    virtual bool open(const std::string& devicePath) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Each returns the system call's outcome: false / -1 on failure.
    virtual bool select(std::uint8_t address) = 0;
    virtual bool write(const std::uint8_t* bytes, int count) = 0;
    virtual int read(std::uint8_t* buffer, int count) = 0;
    // Why the last open failed (an errno value; ENOTTY for a path that is no I2C adapter), 0
    // while open.
    virtual int openError() const { return isOpen() ? 0 : ENOENT; }
};

// /dev/i2c-N through ioctl(I2C_SLAVE) and plain read/write. Opens only an I2C adapter (a
// character device that answers I2C_FUNCS); reads and writes only after a selected target.
class LinuxI2cBus : public I2cBus {
public:
    ~LinuxI2cBus() override;
    bool open(const std::string& devicePath) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool select(std::uint8_t address) override;
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;
    int openError() const override { return m_openError; }

private:
    int m_fd = -1;
    int m_openError = ENOENT;
    bool m_selected = false;
};

// The bus the module uses. Replacing it destroys the previous one (a LinuxI2cBus closes its
// device).
I2cBus& CurrentI2cBus();
void SetI2cBus(std::unique_ptr<I2cBus> bus); // nullptr restores a fresh LinuxI2cBus

} // namespace interfacebox
