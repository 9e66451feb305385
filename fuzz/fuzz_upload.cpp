// The firmware upload against a bootloader that answers anything: whatever comes back, the
// port ends closed, success is claimed only with every page written and read back equal,
// and a failure names its reason.
#include "firmware_upload.h"
#include "fuzz_check.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "reply_peer.h"

namespace {
// Two pages: 130 image bytes (i * 7 + 3), none of them the end-of-command byte, so each
// reply of the script answers exactly one command.
const std::vector<std::string>& imageLines() {
    static const std::vector<std::string> lines = HexImage(130);
    return lines;
}

class QuietHost : public provisioning::UploadHost {
public:
    std::vector<std::string> statuses;
    void appendLog(const std::string&) override {}
    void clearLog() override {}
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void yield() override {}
    bool ctrlHeld() const override { return false; }
    void showMessage(const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    interfacebox::SetTimeSeam(fuzzing::ShortWaits());
    fuzzing::ReplyPeer board(data, size, std::uint8_t{0x20});
    if (!board.start()) return 0;
    QuietHost host;
    const provisioning::UploadResult r =
        provisioning::UploadFirmware(board.portName(), imageLines(), host);
    // Closed: 0, or -1 after a reopen that failed (the line was gone).
    FUZZ_CHECK(interfacebox::SerialHandle() <= 0);
    const std::string done = "Übertragung beendet. Arduino als Interface bereit.";
    bool claimedDone = false;
    for (const std::string& status : host.statuses)
        claimedDone = claimedDone || status.find("Übertragung beendet") != std::string::npos;
    FUZZ_CHECK(claimedDone == r.ok());
    if (r.ok()) {
        FUZZ_CHECK(host.statuses.back() == done && r.pagesWritten == r.pages && r.pages == 2);
        FUZZ_CHECK(r.reason.empty());
    } else {
        FUZZ_CHECK(!r.reason.empty());
    }
    return 0;
}
