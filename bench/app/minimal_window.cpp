// The floor for the start-up benchmark: the smallest Qt Widgets program with a window of
// Tessaro's start size, built with the same compiler and flags.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tessaro"));
    label.resize(441, 475);
    label.show();
    return app.exec();
}
