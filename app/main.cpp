// Tessaro: starts a headless mode when the arguments ask for one, otherwise the window.
#include "class_command_line.h"
#include "command_line.h"
#include "german_qt_texts.h"
#include "ltessaro1.h"
#include "startup_trace.h"

#include <QApplication>
#include <QIcon>

namespace {
void useTessaroIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/tessaro.png").arg(size));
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
