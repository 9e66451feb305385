// The editor's page controls at the window's start width: every command and condition tab
// visible, on several rows where one is too narrow, tabs chosen by mouse and keys, and the
// drop-down lists showing their designed number of rows.
#include "device_state.h"
#include "fake_program_page_host.h"
#include "program_page.h"

#include <QAbstractItemView>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TstEditorLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeProgramPageHost> host;
    std::unique_ptr<QMainWindow> window;
    ProgramPage* page = nullptr;

    MultiRowTabWidget* tabs(const QString& name) const {
        if (name == QLatin1String("PageControl2")) return page->PageControl2;
        return name == QLatin1String("PageControl3") ? page->editor->PageControl3
                                                     : page->editor->PageControl4;
    }

private slots:
    void init() {
        interfacebox::ResetDeviceLayerState();
        host = std::make_unique<FakeProgramPageHost>();
        window = std::make_unique<QMainWindow>();
        auto* tabSheet6 = new QWidget;
        window->setCentralWidget(tabSheet6);
        page = new ProgramPage(tabSheet6, *host);
        page->SelectFirstEntries();
        window->resize(441, 475); // the main window's start size
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        host.reset();
    }

    void everyTabVisibleOnSeveralRows_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("block"); // the command page that shows the condition tabs
        QTest::addColumn<bool>("severalRows");
        QTest::newRow("commands") << "PageControl2" << -1 << true;
        QTest::newRow("loop conditions") << "PageControl3" << int(EditorPages::kLoopPage) << true;
        // Seven conditions fit one row at this width.
        QTest::newRow("branch conditions")
            << "PageControl4" << int(EditorPages::kBranchPage) << false;
    }
    void everyTabVisibleOnSeveralRows() {
        QFETCH(QString, control);
        QFETCH(int, block);
        QFETCH(bool, severalRows);
        if (block >= 0) page->PageControl2->setCurrentIndex(block);
        MultiRowTabWidget* control_ = tabs(control);
        QTRY_VERIFY(control_->isVisible());
        TabRows* rows = control_->tabRows();
        QCOMPARE(rows->rows() > 1, severalRows);
        QRegion covered;
        for (int i = 0; i < rows->count(); ++i) {
            const QRect r = rows->tabRect(i);
            QVERIFY2(rows->rect().contains(r), qPrintable(rows->tabText(i)));
            // Wide enough for its caption, and no two tabs overlap.
            QVERIFY2(r.width() >= rows->fontMetrics().horizontalAdvance(rows->tabText(i)),
                     qPrintable(rows->tabText(i)));
            QVERIFY(!covered.intersects(r));
            covered += r;
        }
        // The pages below the rows keep room for their content.
        QVERIFY(control_->currentWidget()->height() >= 40);
    }

    void tabsChosenByMouseAndKeys() {
        MultiRowTabWidget* commands = page->PageControl2;
        TabRows* rows = commands->tabRows();
        QSignalSpy changed(commands, &MultiRowTabWidget::currentChanged);
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tabRect(3).center());
        QCOMPARE(commands->currentIndex(), 3);
        QCOMPARE(commands->currentWidget(), commands->widget(3));
        QVERIFY(commands->widget(3)->isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), 3);
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_Right);
        QCOMPARE(commands->currentIndex(), 4);
        QTest::keyClick(rows, Qt::Key_End);
        QCOMPARE(commands->currentWidget(), page->TabSheetRUN);
        QTest::keyClick(rows, Qt::Key_Right); // already the last tab
        QCOMPARE(commands->currentWidget(), page->TabSheetRUN);
        QTest::keyClick(rows, Qt::Key_Home);
        QCOMPARE(commands->currentIndex(), 0);
    }

    // A click on a tab in any row leaves every tab where it was, so the next click at the
    // same place hits the same tab; the chosen one carries the mark, the others do not.
    void chosenTabsStayPutAndAreMarked_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("block");
        QTest::newRow("commands") << "PageControl2" << -1;
        QTest::newRow("loop conditions") << "PageControl3" << int(EditorPages::kLoopPage);
    }
    void chosenTabsStayPutAndAreMarked() {
        QFETCH(QString, control);
        QFETCH(int, block);
        if (block >= 0) page->PageControl2->setCurrentIndex(block);
        MultiRowTabWidget* control_ = tabs(control);
        QTRY_VERIFY(control_->isVisible());
        TabRows* rows = control_->tabRows();
        QVERIFY(rows->rows() > 1);
        std::vector<QRect> before;
        for (int i = 0; i < rows->count(); ++i)
            before.push_back(rows->tabRect(i));
        const QColor mark = rows->palette().color(QPalette::Highlight);
        auto marked = [&](const QImage& image, int tab) {
            const QRect bar = TabRows::chosenMark(before[std::size_t(tab)]);
            int hits = 0;
            for (int y = bar.top(); y <= bar.bottom(); ++y)
                for (int x = bar.left(); x <= bar.right(); ++x)
                    hits += QColor(image.pixel(x, y)) == mark;
            return hits == bar.width() * bar.height();
        };
        // Every tab of the top row and the first and last tab, in turn.
        for (int tab = 0; tab < rows->count(); ++tab) {
            if (before[std::size_t(tab)].top() > 0 && tab != rows->count() - 1) continue;
            const QPoint at = before[std::size_t(tab)].center();
            QTest::mouseClick(rows, Qt::LeftButton, {}, at);
            QCOMPARE(control_->currentIndex(), tab);
            for (int i = 0; i < rows->count(); ++i)
                QCOMPARE(rows->tabRect(i), before[std::size_t(i)]);
            QTest::mouseClick(rows, Qt::LeftButton, {}, at);
            QCOMPARE(control_->currentIndex(), tab);
            const QImage shown = rows->grab().toImage();
            for (int i = 0; i < rows->count(); ++i)
                QVERIFY2(marked(shown, i) == (i == tab),
                         qPrintable(QStringLiteral("%1 chosen, %2").arg(tab).arg(i)));
        }
    }

    void dropDownRows_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("rows");
        QTest::newRow("Ausgang: level") << 0 << -1 << "CC0002" << 3;
        QTest::newRow("Zahl: operator") << 2 << -1 << "CC0301" << 5;
        QTest::newRow("loop, Zahl: operator") << int(EditorPages::kLoopPage) << 1 << "cf0101" << 3;
        QTest::newRow("branch, Zahl: operator")
            << int(EditorPages::kBranchPage) << 1 << "CF01" << 3;
        QTest::newRow("Ausgang: pin, all nine") << 0 << -1 << "CC0001" << 9;
    }
    void dropDownRows() {
        QFETCH(int, command);
        QFETCH(int, condition);
        QFETCH(QString, list);
        QFETCH(int, rows);
        page->PageControl2->setCurrentIndex(command);
        if (condition >= 0)
            (command == EditorPages::kLoopPage ? page->editor->PageControl3
                                               : page->editor->PageControl4)
                ->setCurrentIndex(condition);
        auto* box = page->findChild<QComboBox*>(list);
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        QCOMPARE(view->viewport()->height() / rowHeight, rows);
        box->hidePopup();
    }
};

QTEST_MAIN(TstEditorLayout)
#include "tst_editor_layout.moc"
