// Starts the window as tessaro does and prints the milliseconds from the moment given in
// TESSARO_T0_NS (wall clock, set by the script just before exec) to the first painted frame.
#include "ltessaro1.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Let this paint finish, then report and quit.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    const char* t0 = std::getenv("TESSARO_T0_NS");
                    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
                    const double ms = t0 ? (now - std::atoll(t0)) / 1e6 : -1.0;
                    std::printf("%.1f\n", ms);
                    qApp->quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint filter;
    app.installEventFilter(&filter);
    TForm1 window(QApplication::arguments());
    window.show();
    return app.exec();
}
