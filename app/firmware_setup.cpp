// "&Arduino Uno R3 einmalig einrichten": confirmation, the upload through the board's
// bootloader with its log in dmemo, then the connect and the overview page. Part of TForm1,
// whose other half is ltessaro1.cpp.
#include "firmware_upload.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "window_page.h"

QString TForm1::firmwareConfirmationText(const QString& port) {
    return QStringLiteral("Fertigen Sketch 'Arduino als Quintor' hochladen, um Messungen mit "
                          "Tessaro durchführen zu können. ") +
           QStringLiteral("\r\r") + QStringLiteral("An der gewählten Schnittstelle ") + port +
           QStringLiteral(" muss ein") + QStringLiteral("\r") +
           QStringLiteral("Arduino UNO R3 angeschlossen sein.") + QStringLiteral("\r\r\r") +
           QStringLiteral("Das Hochladen erfolgt auf eigenes Risiko!");
}

bool TForm1::Button3Click() {
    ensureStartPage(); // the button's page, whose memo takes the log
    const QList<QListWidgetItem*> selected = overview->ListBoxCOM->selectedItems();
    const QString port = selected.isEmpty() ? QString() : selected.first()->text();
    if (!confirm(firmwareConfirmationText(port))) return false;
    // The overview poll must not send its commands into the bootloader dialogue, nor may the
    // link connect or reconnect a box on the port meanwhile.
    overview->Timer2->stop();
    overview->link->forget();
    WindowUploadHost host(*this);
    const provisioning::UploadResult result =
        provisioning::UploadFirmwareAndConnect(port.toStdString(), host, [this] {
            overview->Button1Click();
            PageControl1->setCurrentIndex(PageIndex(Page::Overview));
        });
    // The log is hidden: what to check when no bootloader answered is told where the user
    // looks.
    if (!result.advice.empty()) reportError(QString::fromStdString(result.advice));
    PageControl1Change(PageControl1->currentIndex());
    return result.ok();
}
