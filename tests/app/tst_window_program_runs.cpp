// The program page's output window in the main window follows runs of the default program in
// real time at the fastest pace, also while its page or the RUN page is hidden.
#include "ltessaro1.h"
#include "program_page.h"
#include "run_page.h"

#include <QScrollBar>
#include <QTest>

class TstWindowProgramRuns : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm1> form;

private slots:
    void cleanup() { form.reset(); }

    // The output window shows the newest line after runs made while it was hidden: behind
    // another editor page or another page of the window.
    void programOutputFollowsWhileHidden() {
        form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->PageControl1->setCurrentIndex(5);
        ProgramPage* page = form->programPage;
        RunPage* run = page->TabSheetRUN;
        run->Slider1->setValue(0);
        QScrollBar* bar = run->Memo1p->verticalScrollBar();
        auto runOnce = [&] {
            QTest::mouseClick(run->ButtonRUN, Qt::LeftButton);
            QTRY_VERIFY(!page->run->IsRunning());
        };
        for (int i = 0; i < 12; ++i)
            runOnce();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        for (int hide : {0, 1, 0, 1}) {
            if (hide == 0)
                page->PageControl2->setCurrentIndex(3);
            else
                form->PageControl1->setCurrentIndex(1);
            for (int i = 0; i < 3; ++i)
                runOnce();
            page->PageControl2->setCurrentWidget(run);
            form->PageControl1->setCurrentIndex(5);
            QTRY_COMPARE(bar->value(), bar->maximum());
        }
    }
};

QTEST_MAIN(TstWindowProgramRuns)
#include "tst_window_program_runs.moc"
