// Tessaro: starts a headless mode when the arguments ask for one, otherwise the window.
#include "class_command_line.h"
#include "command_line.h"
#include "german_qt_texts.h"
#include "ltessaro1.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char** argv) {
    if (auto code = RunCommandLine(argc, argv)) return *code;
    UseGermanFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    // Ties the window to the installed desktop entry (task bar icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARO_APP_ID));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/tessaro.png").arg(size));
    QApplication::setWindowIcon(icon);
    InstallGermanQtTexts();
    const WindowOptions options = ParseWindowOptions(QApplication::arguments());
    if (!options.klasse.isEmpty()) return RunClassView(options.klasse);
    TForm1 window(options.arguments);
    window.show();
    ApplyWindowOptions(window, options);
    // Once the window is on the screen, so that the question appears over it.
    QTimer::singleShot(0, &window, [&window] { window.OfferRecoveredRuns(); });
    return app.exec();
}
