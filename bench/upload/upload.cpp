// Uploads the embedded firmware to tessaro-virtual-box, on each bootloader a school meets:
// the Uno's optiboot (115200 baud) and the older ATmegaBOOT of Nano clones (57600 baud, tried
// after the Uno's two attempts at 115200). Three rounds of our dialogue (write and read back)
// and of avrdude told the board's speed (-U flash:w, which writes and verifies) on the same
// board, the line's floor at each speed, and the time a board without a bootloader answer
// takes to fail.
#include "clock.h"
#include "firmware_image.h"
#include "firmware_upload.h"
#include "hex_image.h"
#include "virtual_box.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
class QuietHost : public provisioning::UploadHost {
public:
    std::string status;
    void appendLog(const std::string&) override {}
    void clearLog() override {}
    void showStatus(const std::string& text) override { status = text; }
    void yield() override {}
    bool ctrlHeld() const override { return false; }
    void showMessage(const std::string&) override {}
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> ours, avrdude;
};

// Our upload and avrdude's, `rounds` times each, on one simulated board.
bool measure(const QStringList& boardArgs, int baud, int rounds, Figures& f) {
    VirtualBox box(boardArgs);
    QString error;
    if (!box.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    for (int round = 0; round < rounds; ++round) {
        QuietHost host;
        auto t0 = std::chrono::steady_clock::now();
        const auto result = provisioning::UploadFirmware(box.port().toStdString(),
                                                         firmware::FirmwareHexLines(), host);
        f.ours.push_back(seconds(t0));
        if (!result.ok() || result.baud != baud) {
            std::fprintf(stderr, "our upload failed: %s\n", result.reason.c_str());
            return false;
        }
        interfacebox::SleepMs(1500); // the bootloader leaves for the application

        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        t0 = std::chrono::steady_clock::now();
        p.start(QStringLiteral(TESSARO_AVRDUDE),
                {QStringLiteral("-c"), QStringLiteral("arduino"), QStringLiteral("-p"),
                 QStringLiteral("m328p"), QStringLiteral("-P"),
                 QStringLiteral("/dev/") + box.port(), QStringLiteral("-b"), QString::number(baud),
                 QStringLiteral("-U"), QStringLiteral("flash:w:" TESSARO_FIRMWARE_HEX ":i")});
        p.waitForFinished(120000);
        f.avrdude.push_back(seconds(t0));
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "avrdude failed:\n%s\n", p.readAll().constData());
            return false;
        }
        interfacebox::SleepMs(1500);
    }
    return true;
}

void print(const char* title, int baud, int pages, const Figures& f) {
    // Bytes on the line per page: load address (4 + reply 2), program page (4 + 128 + 1 +
    // reply 2), and for the read-back load address (4 + 2) and read page (5 + 1 + 128 + 1).
    const double byteSeconds = 10.0 / baud;
    const int writeBytes = 6 + 4 + 128 + 1 + 2;
    const int readBytes = 6 + 5 + 1 + 128 + 1;
    std::printf("%s, %d baud:\n", title, baud);
    for (std::size_t i = 0; i < f.ours.size(); ++i)
        std::printf("  round %zu: ours (write + read-back) %.2f s, avrdude -b %d (write + "
                    "verify) %.2f s\n",
                    i + 1, f.ours[i], baud, f.avrdude[i]);
    std::printf("  median: ours %.2f s, avrdude %.2f s\n", median(f.ours), median(f.avrdude));
    std::printf("  line floor: page data alone %.3f s; our write exchange %.3f s, with "
                "read-back %.3f s\n",
                pages * 128 * byteSeconds, pages * writeBytes * byteSeconds,
                pages * (writeBytes + readBytes) * byteSeconds);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto image =
        provisioning::BuildFlashImage(firmware::FirmwareHexLines(), 32768).image.value();
    const int pages = static_cast<int>(image.pageCount(128));
    std::printf("Firmware upload to the simulated board, image %zu bytes = %d pages of 128\n",
                image.bytes.size(), pages);

    Figures uno, older;
    if (!measure({QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX),
                  QStringLiteral("--no-firmware")},
                 115200, rounds, uno))
        return 1;
    print("Arduino Uno (optiboot)", 115200, pages, uno);
    if (!measure({QStringLiteral("--bootloader"), QStringLiteral(TESSARO_ATMEGABOOT_HEX),
                  QStringLiteral("--no-firmware")},
                 57600, rounds, older))
        return 1;
    print("Nano clone or older Uno (ATmegaBOOT), ours after two attempts at 115200", 57600, pages,
          older);
    std::printf("  fixed waits of the dialogue: 100 ms before the open, 300 ms reset (twice at "
                "57600), two unanswered attempts at 115200 (1.01 s), a 5 ms receive pause per "
                "reply byte\n");

    // A chip without a bootloader (empty flash): nothing answers at either speed.
    VirtualBox silent({QStringLiteral("--no-firmware"), QStringLiteral("--reset-on-open")});
    QString error;
    if (!silent.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QuietHost host;
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = provisioning::UploadFirmware(silent.port().toStdString(),
                                                     firmware::FirmwareHexLines(), host);
    std::printf("No bootloader answers (20 attempts: 2 at 115200, 18 at 57600): \"%s\" after "
                "%.2f s%s\n",
                host.status.c_str(), seconds(t0), result.ok() ? " (UNEXPECTED SUCCESS)" : "");
    return result.ok() ? 1 : 0;
}
