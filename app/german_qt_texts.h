// Qt's own texts (file dialogs, message-box buttons, the context menus of text fields) in
// German, whatever the system's language, since the whole interface is German.
#pragma once

// Installs Qt's German translations (qtbase_de.qm from Qt's translations folder) into the
// running application. False when they are not installed.
bool InstallGermanQtTexts();

// Makes Qt's German formats the program's own, whatever the system's language: sizes, numbers
// and dates in Qt's dialogs ("65 Bytes", "15.12.23 10:00") and the default locale. Qt's
// dialogs take them from the system locale, which Qt reads once from the environment; so
// this runs before anything uses a locale, before the application object exists. The
// environment is restored at once: the C library and child programs keep the user's.
// False when the system locale had been read already.
bool UseGermanFormats();
