// Qt's own texts (file dialogs, message-box buttons, the context menus of text fields) in
// German, whatever the system's language, since the whole interface is German.
#pragma once

// Installs Qt's German translations (qtbase_de.qm from Qt's translations folder) into the
// running application. False when they are not installed.
bool InstallGermanQtTexts();
