// The teacher's model: stations from messages, sequence gaps, conflicts and ageing.
#include "class_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <memory>

// The timer is held by a shared_ptr inside the lambda, so a copy of `clock` stays valid. It counts
// from 0 at construction.
ClassModel::ClassModel(const QString& className, QObject* parent)
    : QObject(parent), m_className(className) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock = [started] { return started->elapsed(); };
    m_housekeeping.setInterval(1000);
    connect(&m_housekeeping, &QTimer::timeout, this, [this] { housekeeping(); });
    m_housekeeping.start();
}

QString ClassModel::keyOf(const QString& name, const QString& session) {
    // Name and session are joined by U+001F. The same name under two sessions therefore gives two
    // entries, and an entry without a session is the name followed by the separator.
    return name + QChar(0x1f) + session;
}

QStringList ClassModel::keys() const {
    QStringList list = m_stations.keys();
    // Locale order first, then plain code-unit order for names the locale treats as equal, so the
    // order is total and repeatable.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int byName = QString::localeAwareCompare(a, b);
        return byName != 0 ? byName < 0 : a < b;
    });
    return list;
}

const StationState* ClassModel::station(const QString& key) const {
    auto it = m_stations.constFind(key);
    // The pointer points into the hash and is invalid after any insertion or removal. Do not keep
    // it across handleMessage or housekeeping.
    return it == m_stations.constEnd() ? nullptr : &it.value();
}

bool ClassModel::silent(const StationState& s) const {
    // A station never heard counts as silent; otherwise it is silent once more than 3000 ms have
    // passed without a valid message.
    return s.lastHeardMs < 0 || clock() - s.lastHeardMs > kSilentMs;
}

bool ClassModel::showsInvalid(const StationState& s) const {
    return s.lastInvalidMs >= 0 && clock() - s.lastInvalidMs <= kInvalidShownMs;
}

void ClassModel::handleMessage(const QByteArray& topic, const QByteArray& payload, bool retained) {
    const ReadResult r = ReadStationMessage(m_className, topic, payload);
    if (r.outcome == ReadResult::Outcome::Ignored) return;
    if (r.outcome == ReadResult::Outcome::Invalid) {
        ++m_refused;
        markInvalid(r.station, r.reason);
        return;
    }
    const StationMessage& m = r.message;
    // A goodbye kept by the broker from an earlier lesson says nothing about this one.
    if (m.kind == StationMessage::Kind::Status && !m.online && retained &&
        !m_stations.contains(keyOf(m.station, m.session)))
        return;
    // Null only when the station limit is reached and no entry of this name can be taken over. The
    // message is then dropped without any signal.
    StationState* s = stationFor(m.station, m.session);
    if (!s) return;
    apply(*s, m, retained);
    // Retained messages change the state but are not recorded, being leftovers the broker kept.
    if (!retained) m_recording.append(m);
    emit messageAccepted(m, QDateTime::currentMSecsSinceEpoch());
    emit stationChanged(keyOf(m.station, m.session));
    updateConflicts(m.station);
}

// The entry of this station. A new session takes over the entry of the same name when that
// one has gone offline or silent (the station was restarted): its tile and curve go on.
StationState* ClassModel::stationFor(const QString& name, const QString& session) {
    const QString key = keyOf(name, session);
    auto it = m_stations.find(key);
    if (it != m_stations.end()) return &it.value();
    for (auto old = m_stations.begin(); old != m_stations.end(); ++old) {
        StationState& s = old.value();
        // An entry is taken over when it has this name and is offline, silent, or has no session.
        // An empty session is the entry markInvalid creates for a station that has only sent
        // refused messages.
        if (s.name != name || (s.online && !silent(s) && !s.session.isEmpty())) continue;
        const QString oldKey = keyOf(s.name, s.session);
        StationState moved = std::move(s);
        m_stations.erase(old);
        emit stationRemoved(oldKey);
        moved.session = session;
        // The sequence counters restart, so the new session's first number is not counted as loss
        // against the old session's numbering.
        moved.nextLiveSeq = -1;
        moved.nextSampleSeq = -1;
        auto inserted = m_stations.emplace(key, std::move(moved));
        emit stationAdded(key);
        return &inserted.value();
    }
    if (m_stations.size() >= kStationLimit) return nullptr;
    StationState fresh;
    fresh.name = name;
    fresh.session = session;
    auto inserted = m_stations.emplace(key, std::move(fresh));
    emit stationAdded(key);
    return &inserted.value();
}

void ClassModel::markInvalid(const QString& name, const QString& reason) {
    if (name.isEmpty()) return;
    bool any = false;
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        if (it->name != name) continue;
        any = true;
        it->lastInvalidMs = clock();
        it->invalidReason = reason;
        ++it->invalidCount;
        emit stationChanged(it.key());
    }
    // Only when no entry of this name exists yet. The limit is checked first, so stationFor cannot
    // return null below and the dereference holds.
    if (any || m_stations.size() >= kStationLimit) return;
    StationState& s = *stationFor(name, QString());
    s.lastInvalidMs = clock();
    s.invalidReason = reason;
    ++s.invalidCount;
    emit stationChanged(keyOf(name, QString()));
}

namespace {
// Counts what is missing between the expected and the received sequence number. A number
// below the expected one (a duplicate or a late message) costs nothing and is no loss.
void followSequence(qint64& next, qint64& lost, qint64 seq) {
    // With next = 5, seq 8 adds 3 to lost and sets next to 9; a later seq 6 changes nothing. The
    // first message (next = -1) sets next and counts no loss.
    if (next >= 0 && seq > next) lost += seq - next;
    next = std::max(next, seq + 1);
}
} // namespace

void ClassModel::apply(StationState& s, const StationMessage& m, bool retained) {
    const qint64 now = clock();
    // A retained message refreshes lastHeardMs only for a station never heard before, so it cannot
    // make a quiet station look current.
    if (!retained || s.lastHeardMs < 0) s.lastHeardMs = now;
    switch (m.kind) {
    case StationMessage::Kind::Status:
        s.online = m.online;
        // offlineSinceMs starts the removal countdown in housekeeping.
        s.offlineSinceMs = m.online ? -1 : now;
        return;
    case StationMessage::Kind::Live:
        s.online = true;
        s.offlineSinceMs = -1;
        s.live = m.live;
        s.hasLive = true;
        followSequence(s.nextLiveSeq, s.lostLive, m.seq);
        s.curve.push_back({now, float(m.live.aVolts), float(m.live.bVolts)});
        // Points go by age (over 60 s) and by count (over 1200), whichever limit is reached first.
        while (!s.curve.empty() &&
               (now - s.curve.front().atMs > kCurveSpanMs || s.curve.size() > kCurvePointLimit))
            s.curve.pop_front();
        return;
    case StationMessage::Kind::Sample:
        s.online = true;
        s.offlineSinceMs = -1;
        followSequence(s.nextSampleSeq, s.lostSamples, m.seq);
        ++s.samples;
        s.lastRun = m.sample.run;
        s.lastRecorder = QString::fromLatin1(RecorderName(m.sample.recorder));
        return;
    }
}

void ClassModel::updateConflicts(const QString& name) {
    // Only entries that are online, not silent and carry a session count as active. Every live
    // entry of the name is flagged once two are active, and a signal goes out only when the flag
    // changes.
    int active = 0;
    for (const StationState& s : std::as_const(m_stations))
        if (s.name == name && s.online && !silent(s) && !s.session.isEmpty()) ++active;
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        if (it->name != name) continue;
        const bool conflict = active >= 2 && it->online && !silent(*it);
        if (it->conflict == conflict) continue;
        it->conflict = conflict;
        emit stationChanged(it.key());
    }
}

void ClassModel::housekeeping() {
    const qint64 now = clock();
    QStringList gone;
    QStringList names;
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        StationState& s = it.value();
        const bool offlineLong =
            !s.online && s.offlineSinceMs >= 0 && now - s.offlineSinceMs > kOfflineKeptMs;
        // An entry never heard (created only by refused messages) ages from its last refused
        // message instead.
        const bool silentLong = s.lastHeardMs < 0 ? now - s.lastInvalidMs > kOfflineKeptMs
                                                  : now - s.lastHeardMs > kOfflineKeptMs;
        if (offlineLong || silentLong) {
            gone << it.key();
            continue;
        }
        while (!s.curve.empty() && now - s.curve.front().atMs > kCurveSpanMs)
            s.curve.pop_front();
        if (!names.contains(s.name)) names << s.name;
        // Sent for every kept station each second, because "silent" and the invalid marker depend
        // on the clock, not on messages.
        emit stationChanged(it.key());
    }
    // Removal happens after the loop so that the hash is not changed while it is being iterated.
    for (const QString& key : gone) {
        m_stations.remove(key);
        emit stationRemoved(key);
    }
    // A station that falls silent ends a conflict even though no message arrives, so conflicts are
    // recomputed here.
    for (const QString& name : names)
        updateConflicts(name);
}
