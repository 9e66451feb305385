// The teacher's view reading what anyone may publish on the class's topics: arbitrary
// topics and payloads go through the payload reader and the model. Promises: nothing
// crashes, the model stays within its limits, and an accepted message written again by the
// station's own writer reads back the same.
#include "class_model.h"
#include "fuzz_check.h"
#include "station_messages.h"

#include <QCoreApplication>
#include <fuzzer/FuzzedDataProvider.h>

namespace {
ClassModel& model() {
    static int argc = 1;
    static char name[] = "fuzz_class_payload";
    static char* argv[] = {name, nullptr};
    // Both live until the process ends: destroyed among the other statics at exit, Qt would
    // tear down its application after the resources it still needs.
    static auto* app = new QCoreApplication(argc, argv);
    static auto* m = [] {
        auto* model = new ClassModel(QStringLiteral("7b"));
        model->recording().setLimitBytes(1 << 20);
        return model;
    }();
    (void)app;
    return *m;
}

void checkRoundTrip(const QByteArray& topic, const QByteArray& payload) {
    const ReadResult r = ReadStationMessage(QStringLiteral("7b"), topic, payload);
    if (r.outcome != ReadResult::Outcome::Accepted) return;
    const StationMessage& m = r.message;
    QByteArray again;
    switch (m.kind) {
    case StationMessage::Kind::Status:
        again = StatusPayload(m.session, m.online, m.time);
        break;
    case StationMessage::Kind::Live:
        again = LivePayload(m.session, m.seq, m.time, m.live);
        break;
    case StationMessage::Kind::Sample:
        again = SamplePayload(m.session, m.seq, m.time, m.sample);
        break;
    }
    const ReadResult back = ReadStationMessage(QStringLiteral("7b"), topic, again);
    FUZZ_CHECK(back.outcome == ReadResult::Outcome::Accepted);
    FUZZ_CHECK(back.message.seq == m.seq && back.message.session == m.session);
    FUZZ_CHECK(back.message.station == m.station);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ClassModel& m = model();
    FuzzedDataProvider in(data, size);
    static const char* const stations[] = {"Tisch 1", "Tisch 2", "T", "ä"};
    static const char* const leaves[] = {"live", "samples", "status", "x"};
    while (in.remaining_bytes() > 0) {
        QByteArray topic;
        if (in.ConsumeBool()) {
            topic = QByteArray("tessaro/7b/") + stations[in.ConsumeIntegralInRange(0, 3)] + '/' +
                    leaves[in.ConsumeIntegralInRange(0, 3)];
        } else {
            const std::string t = in.ConsumeRandomLengthString(80);
            topic = QByteArray(t.data(), qsizetype(t.size()));
        }
        const bool retained = in.ConsumeBool();
        const std::string p = in.ConsumeRandomLengthString(6000);
        const QByteArray payload(p.data(), qsizetype(p.size()));
        checkRoundTrip(topic, payload);
        m.handleMessage(topic, payload, retained);
        FUZZ_CHECK(m.count() <= ClassModel::kStationLimit);
        for (const QString& key : m.keys())
            FUZZ_CHECK(m.station(key)->curve.size() <= std::size_t(ClassModel::kCurvePointLimit));
    }
    m.housekeeping();
    return 0;
}
