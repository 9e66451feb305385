// The broker's host looked up without blocking: the address the client connects to, an
// unknown name, and lookups given up or replaced before they answer.
#include "host_lookup.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

class TstHostLookup : public QObject {
    Q_OBJECT
private slots:
    void answersWithANumericAddress_data();
    void answersWithANumericAddress();
    void newLookupReplacesTheOneUnderWay();
    void abortedLookupNeverAnswers();
    void lookupOutlivesItsOwner();
};

void TstHostLookup::answersWithANumericAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4 address") << "127.0.0.1"
                                  << "127.0.0.1";
    QTest::newRow("IPv6 address") << "::1"
                                  << "::1";
    // /etc/hosts names it for both protocols; the IPv4 address is taken.
    QTest::newRow("name") << "localhost"
                          << "127.0.0.1";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("NUL inside") << QString::fromUtf8("local\0host", 10) << "";
}

void TstHostLookup::answersWithANumericAddress() {
    QFETCH(QString, host);
    QFETCH(QString, address);
    HostLookup lookup;
    QSignalSpy finished(&lookup, &HostLookup::finished);
    lookup.start(host);
    QVERIFY(lookup.busy());
    // Never from inside start(): the caller has finished its own state change first.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), address);
    QVERIFY(!lookup.busy());
}

void TstHostLookup::newLookupReplacesTheOneUnderWay() {
    HostLookup lookup;
    QSignalSpy finished(&lookup, &HostLookup::finished);
    lookup.start(QStringLiteral("localhost"));
    lookup.start(QStringLiteral("::1"));
    QVERIFY(finished.wait(5000));
    // A later lookup's answer comes after any late one of the first.
    lookup.start(QStringLiteral("127.0.0.1"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("::1"));
    QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("127.0.0.1"));
}

void TstHostLookup::abortedLookupNeverAnswers() {
    HostLookup lookup;
    QSignalSpy finished(&lookup, &HostLookup::finished);
    lookup.start(QStringLiteral("localhost"));
    lookup.abort();
    QVERIFY(!lookup.busy());
    // Usable again afterwards, and the one answer is the new lookup's.
    lookup.start(QStringLiteral("127.0.0.1"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
}

// Lookups whose owner went away while glibc still worked on them are freed once glibc is
// done (the sanitizer build sees any use after free); later lookups go on working.
void TstHostLookup::lookupOutlivesItsOwner() {
    for (int i = 0; i < 20; ++i) {
        auto gone = std::make_unique<HostLookup>();
        gone->start(QStringLiteral("localhost"));
    }
    HostLookup lookup;
    QSignalSpy finished(&lookup, &HostLookup::finished);
    lookup.start(QStringLiteral("localhost"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
}

QTEST_GUILESS_MAIN(TstHostLookup)
#include "tst_host_lookup.moc"
