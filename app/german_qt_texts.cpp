// Loads Qt's German translation catalogue and makes German formats the system's for Qt.
#include "german_qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallGermanQtTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool UseGermanFormats() {
    const QLocale german(QLocale::German, QLocale::Germany);
    // LC_ALL outranks every other variable Qt reads for the system locale.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray old = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    const bool taken = QLocale::system().language() == QLocale::German;
    if (wasSet)
        qputenv("LC_ALL", old);
    else
        qunsetenv("LC_ALL");
    QLocale::setDefault(german);
    return taken;
}
