// Uploads the embedded firmware to tessaro-virtual-box running optiboot, three rounds of our
// dialogue (write and read back) and of avrdude (-U flash:w, which erases, writes and
// verifies) on the same board, and prints the wall times beside the 115200-baud floor.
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
    void sleepMs(int ms) override { interfacebox::SleepMs(ms); }
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    VirtualBox box({QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX),
                    QStringLiteral("--no-firmware")});
    QString error;
    if (!box.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const auto image =
        provisioning::BuildFlashImage(firmware::FirmwareHexLines(), 32768).image.value();
    const int pages = static_cast<int>(image.pageCount(128));

    std::vector<double> ours, avrdude;
    for (int round = 0; round < rounds; ++round) {
        QuietHost host;
        auto t0 = std::chrono::steady_clock::now();
        const auto result = provisioning::UploadFirmware(box.port().toStdString(),
                                                         firmware::FirmwareHexLines(), host);
        ours.push_back(seconds(t0));
        if (!result.ok()) {
            std::fprintf(stderr, "our upload failed: %s\n", host.status.c_str());
            return 1;
        }
        interfacebox::SleepMs(500); // optiboot leaves for the application

        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        t0 = std::chrono::steady_clock::now();
        p.start(QStringLiteral(TESSARO_AVRDUDE),
                {QStringLiteral("-c"), QStringLiteral("arduino"), QStringLiteral("-p"),
                 QStringLiteral("m328p"), QStringLiteral("-P"),
                 QStringLiteral("/dev/") + box.port(), QStringLiteral("-b"),
                 QStringLiteral("115200"), QStringLiteral("-U"),
                 QStringLiteral("flash:w:" TESSARO_FIRMWARE_HEX ":i")});
        p.waitForFinished(120000);
        avrdude.push_back(seconds(t0));
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "avrdude failed:\n%s\n", p.readAll().constData());
            return 1;
        }
        interfacebox::SleepMs(500);
    }

    // Bytes on the line per page: load address (4 + reply 2), program page (4 + 128 + 1 +
    // reply 2), and for the read-back load address (4 + 2) and read page (5 + 1 + 128 + 1).
    const double byteSeconds = 10.0 / 115200.0;
    const int writeBytes = 6 + 4 + 128 + 1 + 2;
    const int readBytes = 6 + 5 + 1 + 128 + 1;
    std::printf("Firmware upload to the simulated Uno (optiboot, 115200 baud), image %zu bytes = "
                "%d pages of 128:\n",
                image.bytes.size(), pages);
    for (int i = 0; i < rounds; ++i)
        std::printf("  round %d: ours (write + read-back) %.2f s, avrdude (erase + write + "
                    "verify) %.2f s\n",
                    i + 1, ours[i], avrdude[i]);
    std::printf("  median: ours %.2f s, avrdude %.2f s\n", median(ours), median(avrdude));
    std::printf("  line floor at 115200 baud: page data alone %.3f s; our write exchange %.3f s, "
                "with read-back %.3f s\n",
                pages * 128 * byteSeconds, pages * writeBytes * byteSeconds,
                pages * (writeBytes + readBytes) * byteSeconds);
    std::printf("  fixed waits of the dialogue: 100 ms before the open, 300 ms reset, a 5 ms "
                "receive pause per reply byte of the write (%d pages: %.2f s) and per read-back "
                "reply (%.2f s)\n",
                pages, pages * 4 * 0.005, pages * 5 * 0.005);
    return 0;
}
