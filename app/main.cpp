// Tessaro: starts a headless mode when the arguments ask for one, otherwise the window.
#include "class_command_line.h"
#include "command_line.h"
#include "german_qt_texts.h"
#include "ltessaro1.h"
#include "startup_trace.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace {
// The sizes a task bar or window list shows; a desktop that wants larger ones takes them
// from the installed desktop entry's icon theme. Every size given here is decoded and kept
// for the life of the window, and copied once more for the window system. Read as PNG with
// no guessing: a guess asks every image format plugin, which loads them all.
void useTessaroIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& size : sizes.entryList(QDir::Dirs)) {
        QImageReader reader(sizes.filePath(size + QStringLiteral("/tessaro.png")), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
}
} // namespace

int main(int argc, char** argv) {
    startup_trace::mark("main");
    if (auto code = RunCommandLine(argc, argv)) return *code;
    UseGermanFormats();
    QApplication app(argc, argv);
    startup_trace::mark("application object");
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    // Ties the window to the installed desktop entry (task bar icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARO_APP_ID));
    InstallGermanQtTexts();
    startup_trace::mark("German Qt texts");
    const WindowOptions options = ParseWindowOptions(QApplication::arguments());
    if (!options.klasse.isEmpty()) {
        useTessaroIcon();
        return RunClassView(options.klasse);
    }
    TForm1 window(options.arguments);
    startup_trace::mark("window built");
    window.show();
    startup_trace::mark("window shown");
    // Decoding the icon's seven sizes would delay the window; the task bar takes it a moment
    // later.
    window.afterFirstPaint(useTessaroIcon);
    ApplyWindowOptions(window, options);
    // Once the window is on the screen, so that the question appears over it.
    window.afterFirstPaint([&window] { window.OfferRecoveredRuns(); });
    return app.exec();
}
