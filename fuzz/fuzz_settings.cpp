// "tessaro.ini" from arbitrary bytes and of every kind a path can be: the settings never write
// anything, never wait on the file, and take exactly the values a plain reading of section
// Hard gives (the last occurrence of a key counts; a value that is no decimal integer keeps
// the default; the 8-bit keys keep their low 8 bits).
#include "clock.h"
#include "fake_i2c_bus.h"
#include "fuzz_check.h"
#include "interfacebox.h"
#include "sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ib = interfacebox;

namespace {
const char* const kKeys[] = {"baudrate", "databits", "stopbits",   "adc1",   "adc2",   "din",
                             "dout",     "aout",     "i2cADS1115", "i2cadc", "i2cdac", "i2cdout",
                             "i2cdin",   "i2clcd",   "i2cBH1750",  "i2cBUS"};
constexpr int kIntegerKeys = 15; // all but i2cBUS
constexpr int kWideKeys = 3;     // baudrate, databits, stopbits keep the whole number

std::vector<long long> currentValues() {
    const ib::LineSettings& s = ib::serialSettings();
    const ib::CommandCodes& c = ib::commandCodes();
    const ib::I2cAddresses& a = ib::i2cAddresses();
    return {s.baudRate, s.dataBits, s.stopBits, c.ain1, c.ain2, c.din, c.dout,  c.aout,
            a.ads1115,  a.adc,      a.dac,      a.dout, a.din,  a.lcd, a.bh1750};
}

// A value of a generated line: mostly numbers, some of them out of range, and some junk.
std::string value(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return std::to_string(in.ConsumeIntegralInRange<long long>(-300, 70000));
    case 1:
        return std::to_string(in.ConsumeIntegral<long long>());
    case 2:
        return std::to_string(in.ConsumeIntegral<int>());
    case 3:
        return in.PickValueInArray({"", "abc", "1.5", "0x10", "2,3", "12abc", " 7 ", "-0"});
    case 4: { // a device path
        std::string path = "/dev/i2c-" + std::to_string(in.ConsumeIntegralInRange(0, 9));
        return in.ConsumeBool() ? path + "x" : path;
    }
    default:
        return in.ConsumeRandomLengthString(12);
    }
}

// What a plain reading of the generated file gives: the last value of each key in a [Hard]
// section, if a line was written for it.
struct Expected {
    std::map<int, std::string> last;
};

bool plainInteger(std::string text, long long& number) {
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty() || text.size() > 12) return false;
    // QString::toInt takes a sign either way.
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    number = std::stoll(text);
    return number >= INT32_MIN && number <= INT32_MAX;
}

// Lines made of known sections, known keys and the values above; `model` is false when a
// line was generated whose reading is not plain (free text), so only the invariants count.
QByteArray generated(FuzzedDataProvider& in, Expected& expected, bool& model) {
    QByteArray text;
    bool inHard = false;
    const int lines = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < lines; ++i) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            text += "[Hard]\n";
            inHard = true;
            break;
        case 1:
            text += in.ConsumeBool() ? "[Soft]\n" : "[General]\n";
            inHard = false;
            break;
        case 2:
            text += "; " +
                    QByteArray::fromStdString(in.ConsumeRandomLengthString(20))
                        .replace('\n', ' ')
                        .replace('\r', ' ') +
                    "\n";
            break;
        default: {
            const int key = in.ConsumeIntegralInRange(0, 15);
            const std::string v = value(in);
            // Quoting, escapes, lists and comments (";" starts one anywhere in a line) are
            // QSettings' business: the model reads only plain printable values.
            for (const char c : v)
                if (c < 0x20 || c > 0x7E ||
                    std::string_view("\\\";#,=[]@%").find(c) != std::string_view::npos)
                    model = false;
            text += QByteArray(kKeys[key]) + "=" + QByteArray::fromStdString(v) + "\n";
            if (inHard) expected.last[key] = v;
        }
        }
    }
    return text;
}

QStringList entries() {
    return QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The settings file is looked up in the working folder: the sandbox, for this input only
    // (libFuzzer writes its corpus by relative paths).
    QTemporaryDir& sandbox = fuzzing::Sandbox();
    FUZZ_CHECK(sandbox.isValid());
    const QString home = QDir::currentPath();
    FUZZ_CHECK(QDir::setCurrent(sandbox.path()));
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{home};
    for (const QString& entry : entries()) {
        const QFileInfo info(entry);
        if (info.isDir() && !info.isSymLink())
            QDir(entry).removeRecursively();
        else
            QFile::remove(entry);
    }
    ib::serialSettings() = {};
    ib::commandCodes() = {};
    ib::i2cAddresses() = {};
    ib::SetTimeSeam({{}, [](int) {}, 0});

    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange(0, 7);
    Expected expected;
    bool model = true;
    bool readable = false; // a regular file within the limit
    QByteArray contents;
    const QByteArray name("tessaro.ini");
    switch (kind) {
    case 0: // missing
        break;
    case 1:
        FUZZ_CHECK(::mkfifo(name.constData(), 0600) == 0);
        break;
    case 2:
        FUZZ_CHECK(QDir().mkdir(QString::fromLatin1(name)));
        break;
    case 3:
        FUZZ_CHECK(QFile::link(QStringLiteral("/dev/zero"), QString::fromLatin1(name)));
        break;
    default: {
        contents = kind == 4 ? QByteArray::fromStdString(in.ConsumeRemainingBytesAsString())
                             : generated(in, expected, model);
        QFile file(QString::fromLatin1(name));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        if (kind == 7) FUZZ_CHECK(QFile::resize(QString::fromLatin1(name), (1 << 20) + 1));
        readable = kind != 7;
        if (kind == 4) model = false;
    }
    }
    // Dated back, so that a rewrite would show; a time of its own for each input, since
    // QSettings takes a file of the same name, size and time for the one it read before.
    static qint64 inputs = 0;
    const QDateTime dated = QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++inputs);
    if (readable) {
        QFile file(QString::fromLatin1(name));
        FUZZ_CHECK(file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(dated, QFileDevice::FileModificationTime));
    }
    const QStringList before = entries();

    auto owned = std::make_unique<fakes::FakeI2cBus>("/dev/i2c-1");
    fakes::FakeI2cBus& bus = *owned;
    ib::SetI2cBus(std::move(owned));
    ib::LoadHardwareSettings();

    // Never written, nothing added.
    FUZZ_CHECK(entries() == before);
    if (readable) {
        QFile file(QString::fromLatin1(name));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == contents);
        FUZZ_CHECK(QFileInfo(file).lastModified() == dated);
    }
    // Something that is no readable settings file is said so; a missing one is not.
    FUZZ_CHECK(ib::SettingsFileProblem().empty() == (kind == 0 || readable));
    // The bus asked for is the one in force.
    FUZZ_CHECK(bus.openedPaths() == std::vector<std::string>{ib::i2cAddresses().busPath});

    const std::vector<long long> defaults{9600, 8,  1,  60, 58, 211, 81, 64,
                                          73,   72, 72, 38, 37, 39,  35};
    const std::vector<long long> got = currentValues();
    if (!readable) {
        FUZZ_CHECK(got == defaults);
        FUZZ_CHECK(ib::i2cAddresses().busPath == "/dev/i2c-1");
    } else if (model) {
        for (int key = 0; key < kIntegerKeys; ++key) {
            long long want = defaults[static_cast<std::size_t>(key)];
            long long number = 0;
            const auto it = expected.last.find(key);
            if (it != expected.last.end() && plainInteger(it->second, number))
                want = key < kWideKeys ? number : (number & 0xFF);
            if (got[static_cast<std::size_t>(key)] != want)
                std::fprintf(stderr, "%s: %lld, expected %lld from:\n%s\n", kKeys[key],
                             got[static_cast<std::size_t>(key)], want, contents.constData());
            FUZZ_CHECK(got[static_cast<std::size_t>(key)] == want);
        }
        const auto bus = expected.last.find(kIntegerKeys);
        std::string wantBus = "/dev/i2c-1";
        if (bus != expected.last.end()) {
            wantBus = bus->second;
            while (!wantBus.empty() && wantBus.front() == ' ')
                wantBus.erase(wantBus.begin());
            while (!wantBus.empty() && wantBus.back() == ' ')
                wantBus.pop_back();
        }
        if (ib::i2cAddresses().busPath != wantBus)
            std::fprintf(stderr, "i2cBUS: \"%s\", expected \"%s\" from:\n%s\n",
                         ib::i2cAddresses().busPath.c_str(), wantBus.c_str(), contents.constData());
        FUZZ_CHECK(ib::i2cAddresses().busPath == wantBus);
    } else {
        // Free bytes: the ini syntax (quotes, escapes such as \x31, continued lines) is
        // QSettings' business, so a second, independent QSettings reading of the same file
        // is the reference. A wide key holds the number that reading gives, or its default.
        QSettings reference(QString::fromLatin1(name), QSettings::IniFormat);
        reference.beginGroup(QStringLiteral("Hard"));
        for (int key = 0; key < kWideKeys; ++key) {
            bool ok = false;
            const int read =
                reference.value(QString::fromLatin1(kKeys[key])).toString().trimmed().toInt(&ok);
            const long long want = ok ? read : defaults[static_cast<std::size_t>(key)];
            FUZZ_CHECK(got[static_cast<std::size_t>(key)] == want);
        }
    }
    ib::SetI2cBus(nullptr);
    ib::SetTimeSeam({});
    return 0;
}
