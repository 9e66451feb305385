// Tessaro: starts a headless mode when the arguments ask for one, otherwise the window.
#include "command_line.h"
#include "ltessaro1.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (auto code = RunCommandLine(argc, argv)) return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    const WindowOptions options = ParseWindowOptions(QApplication::arguments());
    TForm1 window(options.arguments);
    window.show();
    ApplyWindowOptions(window, options);
    return app.exec();
}
