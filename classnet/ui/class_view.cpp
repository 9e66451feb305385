// The teacher's window.
#include "class_view.h"
#include "station_messages.h"
#include "station_publisher.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

ClassView::ClassView(const BrokerUrl& address, const Credentials& credentials,
                     const QString& caFile, QWidget* parent)
    : QMainWindow(parent), m_model(address.className),
      m_client("tessaro-klasse-" + NewSessionId().toLatin1()) {
    setWindowTitle(QStringLiteral("Klasse %1 – Tessaro").arg(address.className));
    resize(1100, 700);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(QStringLiteral("Speichern &unter ..."), QKeySequence::SaveAs, this,
                    [this] { saveAs(); });
    file->addSeparator();
    file->addAction(QStringLiteral("&Schließen"), QKeySequence::Close, this, [this] { close(); });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Shown in place of the grid until the first tile exists; relayout switches it.
    m_empty = new QLabel(QStringLiteral("Noch keine Station. Stationen erscheinen von selbst, "
                                        "sobald sie an die Klasse %1 senden.")
                             .arg(address.className));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_grid = new QWidget;
    m_layout = new QGridLayout(m_grid);
    m_layout->setSpacing(8);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_empty);
    column->addWidget(m_grid);
    column->addStretch();
    scroll->setWidget(content);
    setCentralWidget(scroll);
    m_status = new QLabel;
    statusBar()->addWidget(m_status, 1);

    // Returns an empty path when the dialog is cancelled, which saveAs treats as giving up.
    chooseSaveFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), suggestion,
                                            QStringLiteral("CSV-Dateien (*.csv)"));
    };
    showError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Tessaro"), text);
    };

    connect(&m_model, &ClassModel::stationAdded, this,
            [this](const QString& key) { addTile(key); });
    connect(&m_model, &ClassModel::stationRemoved, this,
            [this](const QString& key) { removeTile(key); });
    connect(&m_model, &ClassModel::stationChanged, this,
            [this](const QString& key) { m_dirty.insert(key); });
    // Messages may come hundreds of times a second; the tiles are painted five times.
    m_refresh.setInterval(200);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
    m_refresh.start();

    // Broker, certificate file and every class topic pattern are handed to the client before
    // m_client.start() further down.
    m_client.setBroker(address, credentials);
    m_client.setCaFile(caFile);
    for (const QByteArray& pattern : ClassTopicPatterns(address.className))
        m_client.addSubscription(pattern);
    // Connected with m_model as the context object, so the connection ends if the model goes away;
    // the retained flag is passed on unchanged.
    connect(&m_client, &MqttClient::messageReceived, &m_model,
            [this](const QByteArray& topic, const QByteArray& payload, bool retained) {
                m_model.handleMessage(topic, payload, retained);
            });
    connect(&m_client, &MqttClient::statusChanged, this, [this](const QString& text) {
        m_connection = text;
        updateStatus();
    });
    m_client.start();
    // Until the client reports a status, the connection part of the text is empty.
    updateStatus();
}

void ClassView::addTile(const QString& key) {
    // The tile is a child of m_grid and keeps the fixed grid size 250 x 170, so the column count
    // can be computed from that size alone.
    auto* tile = new StationTile(m_model, key, m_grid);
    tile->setFixedSize(StationTile::gridSize());
    connect(tile, &StationTile::clicked, this, [this](const QString& k) { showLarge(k); });
    m_tiles.insert(key, tile);
    relayout();
}

void ClassView::removeTile(const QString& key) {
    // QMap::take gives a null pointer for an unknown key, so removing a station without a tile
    // does nothing.
    StationTile* tile = m_tiles.take(key);
    if (!tile) return;
    m_layout->removeWidget(tile);
    // deleteLater lets the event loop delete the tile after the current event, rather than while
    // it may still be in use.
    tile->deleteLater();
    // Keeps m_dirty to keys that still have a tile.
    m_dirty.remove(key);
    relayout();
}

int ClassView::columnsThatFit() const {
    const int tile = StationTile::gridSize().width() + m_layout->spacing();
    // Each column needs 250 + 8 = 258 pixels; a central widget 1100 pixels wide gives (1100 - 30)
    // / 258 = 4 columns, and one 200 pixels wide gives 0, raised to 1.
    return std::max(1, (centralWidget()->width() - 30) / tile);
}

// Tiles in name order, as many per row as fit.
void ClassView::relayout() {
    const int columns = columnsThatFit();
    const QStringList keys = m_model.keys();
    // All tiles leave the layout and come back in the model's key order; keys without a tile are
    // skipped and i counts only placed tiles, so with 4 columns the sixth tile (i = 5) lands in
    // row 1, column 1 with no holes.
    for (StationTile* tile : std::as_const(m_tiles))
        m_layout->removeWidget(tile);
    int i = 0;
    for (const QString& key : keys) {
        if (StationTile* tile = m_tiles.value(key)) {
            m_layout->addWidget(tile, i / columns, i % columns);
            tile->show();
            ++i;
        }
    }
    // Remembered so resizeEvent relays out only when the column count changes, not on every pixel
    // of a drag.
    m_columns = columns;
    m_empty->setVisible(m_tiles.isEmpty());
    updateStatus();
}

void ClassView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (columnsThatFit() != m_columns) relayout();
}

void ClassView::refresh() {
    for (const QString& key : std::as_const(m_dirty))
        if (StationTile* tile = m_tiles.value(key)) tile->update();
    // m_large is a QPointer and becomes null once the dialog, deleted on close, is gone; the big
    // tile repaints only when its own station is marked.
    if (m_large)
        if (auto* big = m_large->findChild<StationTile*>(); big && m_dirty.contains(big->key()))
            big->update();
    // Cleared after both the grid and the enlarged tile have used the marks.
    m_dirty.clear();
    // Refreshed every tick because the recording can become full without any tile being added or
    // removed.
    updateStatus();
}

void ClassView::updateStatus() {
    QString text = QStringLiteral(" %1 – %2 Station(en)").arg(m_connection).arg(m_tiles.size());
    if (m_model.recording().full())
        text += QStringLiteral(" – Speicher für die Klassendaten voll, neue Werte werden nicht "
                               "mehr aufgehoben");
    m_status->setText(text);
}

void ClassView::showLarge(const QString& key) {
    // Only one enlarged view at a time: the old one closes and, being WA_DeleteOnClose, deletes
    // itself.
    if (m_large) m_large->close();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const StationState* s = m_model.station(key);
    dialog->setWindowTitle(s ? s->name : key);
    auto* layout = new QVBoxLayout(dialog);
    auto* big = new StationTile(m_model, key, dialog);
    layout->addWidget(big);
    connect(big, &StationTile::clicked, dialog, &QDialog::close);
    // The dialog is the context object, so this connection ends when the dialog is deleted.
    connect(&m_model, &ClassModel::stationRemoved, dialog, [dialog, key](const QString& gone) {
        if (gone == key) dialog->close();
    });
    dialog->resize(900, 620);
    m_large = dialog;
    dialog->show();
}

void ClassView::saveAs() {
    // The suggestion lies in the home directory and holds the class name and the local time to the
    // minute.
    const QString suggestion = QDir::home().filePath(
        QStringLiteral("Klasse-%1-%2.csv")
            .arg(m_model.className(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))));
    QString path = chooseSaveFile(suggestion);
    if (path.isEmpty()) return;
    // A ".CSV" ending is kept as it is; "daten" becomes "daten.csv".
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
    // saveCsv returns a reason only on failure; success shows nothing.
    if (auto reason = m_model.recording().saveCsv(path))
        showError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, *reason));
}
