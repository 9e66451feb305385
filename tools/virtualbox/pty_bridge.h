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
    // The client's opens and closes since the last call, in order: true for an open of the
    // terminal that nobody held (the moment a board's DTR rises), false for the last close.
    // A close and a new open a microsecond later are both seen (inotify on the terminal's
    // device node); where inotify is missing, only what clientPresent() shows.
    std::vector<bool> takeOpensAndCloses();
    // The speed the client set on the terminal (0 when unknown).
    int clientBaud() const;
    // Bytes the client wrote (empty when none).
    std::vector<std::uint8_t> readAvailable();
    // Bytes to the client; dropped while no client holds the terminal, as on an unplugged line.
    void write(const std::vector<std::uint8_t>& bytes);

private:
    int m_master = -1;
    int m_watch = -1;         // inotify on the slave's device node
    int m_openCount = 0;      // the client's descriptors as the watch counted them
    bool m_present = false;   // for the fallback without inotify
    bool m_unplugged = false; // close() took the terminal from a client
    std::string m_name;
};

} // namespace virtualbox
