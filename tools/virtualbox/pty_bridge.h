// The terminal side of the virtual box: a pseudo-terminal whose slave is the "serial port"
// a program opens. Holds only the master, so a client's open and close can be seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace virtualbox {

class PtyBridge {
public:
    PtyBridge() = default;
    ~PtyBridge();
    PtyBridge(const PtyBridge&) = delete;
    PtyBridge& operator=(const PtyBridge&) = delete;

    // Opens a new terminal (also after close(): a new name, as a replugged adapter may get).
    bool open(std::string& error);
    // Drops the terminal: a program that holds it sees it hang up, as on an unplugged cable.
    void close();
    bool isOpen() const { return m_master >= 0; }
    // The device name as the program's port list gives it: "pts/5".
    std::string portName() const { return m_name; }
    int masterFd() const { return m_master; }

    // True while a client holds the terminal open.
    bool clientPresent() const;
    // The speed the client set on the terminal (0 when unknown).
    int clientBaud() const;
    // Bytes the client wrote (empty when none).
    std::vector<std::uint8_t> readAvailable();
    // Bytes to the client; dropped while no client holds the terminal, as on an unplugged line.
    void write(const std::vector<std::uint8_t>& bytes);

private:
    int m_master = -1;
    std::string m_name;
};

} // namespace virtualbox
