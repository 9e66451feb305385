// Prints the repaint of the large readout at the sizes of common projectors (median of 200,
// each with new readings, as every poll that changes a digit brings).
#include "counts_per_volt.h"
#include "projector_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InputCalibrations calibrations;
    calibrations.inputs[0].enabled = true;
    calibrations.inputs[0].name = QStringLiteral("Temperatur");
    calibrations.inputs[0].unit = QStringLiteral("°C");
    calibrations.inputs[0].factor = 20;
    calibrations.inputs[0].offset = -10;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
        ProjectorView view;
        view.resize(size);
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        view.render(&target); // the digit size is measured once per height
        std::vector<double> ms;
        for (int k = 0; k < 200; ++k) {
            view.showReadings(k % 256, 255 - k % 256, interfacebox::kCountsPerVolt5V, calibrations);
            QElapsedTimer t;
            t.start();
            view.render(&target);
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf(
            "Large readout repaint %dx%d (digits %d px high): median %.2f ms, max %.2f ms\n",
            size.width(), size.height(), view.digitHeight(), ms[ms.size() / 2], ms.back());
    }
    return 0;
}
