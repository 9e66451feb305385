// The teacher's window and the station's settings dialog, fed with messages directly: tiles
// appear and go, show states and values, open large, and the class's CSV is saved.
#include "class_view.h"
#include "publish_dialog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
BrokerUrl nowhere() {
    // A port nothing listens on: the view keeps trying and the test feeds its model.
    BrokerUrl b;
    b.host = QStringLiteral("127.0.0.1");
    b.port = 1;
    b.className = QStringLiteral("7b");
    return b;
}

QByteArray livePayload(const QString& session, qint64 seq, double a) {
    LiveValues v;
    v.aVolts = a;
    v.bVolts = 1.0;
    v.inputs = 0x81;
    v.quantities << Quantity{QStringLiteral("Temperatur"), QStringLiteral("°C"), 21.5};
    return LivePayload(session, seq, 1, v);
}
} // namespace

class TstClassView : public QObject {
    Q_OBJECT
private slots:
    void tilesFollowTheStations();
    void tileStates();
    void clickShowsTileLarge();
    void saveWritesCsvOrReports();
    void publishDialogRefusesBadNames();
    void publishSettingsRemembered();
};

void TstClassView::tilesFollowTheStations() {
    ClassView view(nowhere(), {}, {});
    view.show();
    QCOMPARE(view.tiles().size(), 0);
    view.model().handleMessage("tessaro/7b/Tisch 2/live", livePayload(QStringLiteral("b"), 0, 2.5),
                               false);
    view.model().handleMessage("tessaro/7b/Tisch 1/live", livePayload(QStringLiteral("a"), 0, 1.25),
                               false);
    QCOMPARE(view.tiles().size(), 2);
    StationTile* tile = view.tile(view.model().keys().first());
    QVERIFY(tile);
    QCOMPARE(view.model().station(tile->key())->name, QStringLiteral("Tisch 1"));
    const QStringList lines = tile->valueLines();
    QCOMPARE(lines.value(0), QStringLiteral("A 1.25 V   B 1.00 V"));
    QCOMPARE(lines.value(1), QStringLiteral("Temperatur 21.5 °C"));
    QCOMPARE(lines.value(2), QStringLiteral("Ein 10000001  Aus 00000000"));
    QTRY_VERIFY(view.statusText().contains(QStringLiteral("2 Station(en)")));
    QTRY_VERIFY(view.statusText().contains(QStringLiteral("nicht erreichbar")));
    // Tiles are laid out in name order.
    auto* layout = qobject_cast<QGridLayout*>(tile->parentWidget()->layout());
    QCOMPARE(layout->itemAtPosition(0, 0)->widget(), tile);
    view.model().handleMessage("tessaro/7b/Tisch 1/status",
                               StatusPayload(QStringLiteral("a"), false, 2), false);
    QCOMPARE(tile->stateText(), QStringLiteral("offline"));
    const QPixmap picture = tile->grab(); // paints without a crash in every state
    QVERIFY(!picture.isNull());
}

void TstClassView::tileStates() {
    ClassView view(nowhere(), {}, {});
    qint64 now = 0;
    view.model().clock = [&now] { return now; };
    view.model().handleMessage("tessaro/7b/T/live", livePayload(QStringLiteral("a"), 0, 1), false);
    StationTile* tile = view.tiles().value(0);
    QCOMPARE(tile->stateText(), QStringLiteral("online"));
    now += 5000;
    QCOMPARE(tile->stateText(), QStringLiteral("keine Daten seit 5 s"));
    view.model().handleMessage("tessaro/7b/T/live", QByteArray(5000, ' '), false);
    QCOMPARE(tile->stateText(), QStringLiteral("ungültige Daten"));
    now += 20000;
    view.model().handleMessage("tessaro/7b/U/live", livePayload(QStringLiteral("x"), 0, 1), false);
    view.model().handleMessage("tessaro/7b/U/live", livePayload(QStringLiteral("y"), 0, 1), false);
    QCOMPARE(view.tiles().size(), 3);
    for (StationTile* t : view.tiles())
        if (view.model().station(t->key())->name == QLatin1String("U"))
            QCOMPARE(t->stateText(), QStringLiteral("Name doppelt vergeben"));
}

void TstClassView::clickShowsTileLarge() {
    ClassView view(nowhere(), {}, {});
    view.show();
    view.model().handleMessage("tessaro/7b/T/live", livePayload(QStringLiteral("a"), 0, 1), false);
    StationTile* tile = view.tiles().value(0);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_VERIFY(view.largeView() && view.largeView()->isVisible());
    auto* big = view.largeView()->findChild<StationTile*>();
    QVERIFY(big);
    QCOMPARE(big->key(), tile->key());
    QTRY_VERIFY(big->width() > 2 * tile->width());
    QCOMPARE(view.largeView()->windowTitle(), QStringLiteral("T"));
}

void TstClassView::saveWritesCsvOrReports() {
    ClassView view(nowhere(), {}, {});
    view.model().handleMessage("tessaro/7b/T/live", livePayload(QStringLiteral("a"), 0, 1), false);
    QTemporaryDir dir;
    QString chosen = dir.filePath(QStringLiteral("klasse"));
    QString suggested;
    QStringList errors;
    view.chooseSaveFile = [&](const QString& s) {
        suggested = s;
        return chosen;
    };
    view.showError = [&](const QString& e) { errors << e; };
    view.saveAs();
    QVERIFY(suggested.endsWith(QLatin1String(".csv")));
    QVERIFY(suggested.contains(QStringLiteral("Klasse-7b-")));
    QFile f(chosen + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(ClassRecording::header() + "T,a,"));
    QVERIFY(errors.isEmpty());
    chosen = dir.filePath(QStringLiteral("fehlt/klasse.csv"));
    view.saveAs();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("kann nicht geschrieben werden")),
             qPrintable(errors[0]));
}

void TstClassView::publishDialogRefusesBadNames() {
    PublishSettings s{true, QStringLiteral("mqtt://schule.lan"), QStringLiteral("7b"),
                      QStringLiteral("Tisch+3")};
    PublishDialog dialog(s);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.accept();
    QCOMPARE(accepted.count(), 0);
    QVERIFY(!dialog.problem->isHidden());
    QVERIFY(dialog.problem->text().contains(QStringLiteral("+ # /")));
    dialog.station->setText(QStringLiteral("Tisch 3"));
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QString error;
    const auto address = dialog.settings().address(error);
    QVERIFY2(address, qPrintable(error));
    QCOMPARE(address->station, QStringLiteral("Tisch 3"));
    QCOMPARE(address->host, QStringLiteral("schule.lan"));
    // Switched off, any text passes: nothing is sent.
    dialog.broker->setText(QStringLiteral("kaputt"));
    dialog.enabled->setChecked(false);
    dialog.accept();
    QCOMPARE(accepted.count(), 2);
}

void TstClassView::publishSettingsRemembered() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Klasse.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        PublishSettings{true, QStringLiteral("mqtts://b:8884"), QStringLiteral("Physik"),
                        QStringLiteral("Gruppe ä")}
            .save(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    const PublishSettings back = PublishSettings::load(settings);
    QVERIFY(back.enabled);
    QCOMPARE(back.broker, QStringLiteral("mqtts://b:8884"));
    QCOMPARE(back.station, QStringLiteral("Gruppe ä"));
    QString error;
    const auto address = back.address(error);
    QVERIFY2(address, qPrintable(error));
    QVERIFY(address->tls);
    QCOMPARE(address->port, 8884);
    // The class network's settings live in the user's own configuration.
    QVERIFY(ClassSettings()->fileName().contains(QStringLiteral("/Tessaro/Klasse")));
    QVERIFY(!ClassSettings()->fileName().contains(QStringLiteral("tessaro.ini")));
}

QTEST_MAIN(TstClassView)
#include "tst_class_view.moc"
