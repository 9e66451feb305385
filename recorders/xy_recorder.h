// The XY recorder without widgets: one reading per tick of its timer moves the cursor; while a
// recording runs, every changed point is stored (at most 8191, of which 8190 count).
#pragma once

#include "recorder_export.h"
#include "recorder_host.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <vector>

class XyRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 8196;
    static constexpr int kPointLimit = 8191;
    static constexpr int kBarMaximum = 8192;
    // The cursor's x while no cursor marker is on the diagram.
    static constexpr double kNoCursor = -1234.0;

    explicit XyRecorder(RecorderHost& host, QObject* parent = nullptr);

    // xytimer: only XyPage::ApplyPageRule starts and stops it.
    QTimer* timer() const { return m_timer; }
    void setXQuantity(int q) { m_x = q; }
    void setYQuantity(int q) { m_y = q; }
    int xQuantity() const { return m_x; }
    int yQuantity() const { return m_y; }
    // Sets the timer interval of the rate (none selected: -1).
    void setRate(int rate);

    bool recording() const { return m_recording; }
    int count() const { return m_count; }
    int barPosition() const { return m_bar; }
    QPointF cursor() const { return m_cursor; }
    // After a repaint the marker is gone from the surface: the next tick must not erase it.
    void forgetCursor() { m_cursor.setX(kNoCursor); }
    const std::vector<XyPoint>& points() const { return m_points; }
    QString fileName() const { return QStringLiteral("XY.txt"); }
    ExportTable exportTable() const;
    // A recording read back from its journal becomes the last, finished one (false while one
    // runs).
    bool restore(const std::vector<XyPoint>& points, int xQuantity, int yQuantity);
    // Added to the status text of every tick while a recording runs (the journal's trouble);
    // a new recording clears it.
    void setStatusNote(const QString& note) { m_statusNote = note; }

    // The start/stop action of ButtonXY (the Ctrl directory choice is the page's).
    void startStop();
    void tick();
    // Ends the recording at once if it measured a box that is gone: the points so far are
    // kept, and no simulated point follows them.
    void boxCheck();

signals:
    void recordingStarting();            // repaint the diagram, ink bar to 0
    void recordingChanged(bool running); // the button caption
    void valuesRead(double x, double y); // the two value labels
    // Draw: erase the marker at `oldCursor` (unless its x is kNoCursor), then the segment
    // from record `segment` - 1 to `segment` (unless -1), then the marker at `newCursor`.
    void cursorMoved(QPointF oldCursor, int segment, QPointF newCursor);
    void barChanged(int position);
    void pointCounted(int count); // the point at count - 1 counts
    void recordingEnded();        // the point limit ended the recording
    void recordingLost();         // the recording ended because its box was lost
    void saveDue();

private:
    void endByLoss();

    RecorderHost& m_host;
    QTimer* m_timer;
    std::vector<XyPoint> m_points;
    int m_x = 0;
    int m_y = 1;
    bool m_recording = false;
    std::uint32_t m_boxSession = 0; // the box the recording measures; 0: no box
    int m_count = 0;
    int m_bar = kBarMaximum;
    QPointF m_cursor{kNoCursor, kNoCursor};
    std::uint32_t m_startTick = 0; // the recording's time 0
    QString m_statusNote;
};
