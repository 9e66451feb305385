// The scripted bootloader for the upload tests: one peer at a time on a fresh
// pseudo-terminal; end() after each case closes the program's port and the peer.
#pragma once

#include "interfacebox.h"
#include "stk500_peer.h"

#include <QtGlobal>
#include <memory>

class PeerFixture {
public:
    Stk500Peer& start(Stk500Peer::Script script = {}) {
        m_peer = std::make_unique<Stk500Peer>(script);
        if (!m_peer->start()) qFatal("openpty failed");
        return *m_peer;
    }
    void end() {
        interfacebox::CloseSerialPort();
        m_peer.reset();
    }

private:
    std::unique_ptr<Stk500Peer> m_peer;
};
