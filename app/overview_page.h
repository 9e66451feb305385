// Page 1, "&Ein-/Ausgänge": meters, input indicators, output toggles, the analog-output
// slider, options, and the connection controls (port list, connect, disconnect, I2C labels).
// OverviewPage is split over two files: overview_page.cpp (inputs, outputs, options) and
// connection_control.cpp (the connection controls).
#pragma once

#include "amm.h"
#include "box_link.h"
#include "calibration.h"
#include "counts_per_volt.h"
#include "overview_host.h"
#include "shape.h"

#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <array>

class OverviewPage : public QWidget {
    Q_OBJECT
public:
    explicit OverviewPage(OverviewHost& host, QWidget* parent = nullptr);
    ~OverviewPage() override;

    // The window's start-up stages that belong to this page.
    void CreateMeters();
    void SetPortListHint();

    // Called by the window and by other pages.
    void NoHardClick();
    void Button1Click();
    void ToggleBoxSet();
    int ToggleBoxGet() const;
    void TrackBarDACChange();
    void Timer2Timer();
    void Timer1Timer();
    void Button2Click();
    void AnalClick();
    // On every page change: the poll runs only on this page (and not with "Messungen Stop").
    void ApplyPollRule(bool onOverviewPage);
    double CountsPerVolt() const { return m_countsPerVolt; }
    // A port named on the command line (a pseudo-terminal, too): kept in the port list
    // through every refresh and selected now.
    void AddPort(const QString& port);
    // The calibrated quantities shown beside the meters (a label each, hidden while off).
    void setCalibrations(const InputCalibrations& calibrations);
    const InputCalibrations& calibrations() const { return m_calibrations; }
    // After the bus was opened at start: a Raspberry Pi's I2C bus that did not open (switched
    // off, no permission, not an adapter) is named in the status bar with what helps.
    void ShowI2cBusProblem();

    // The window's side; a test puts its own host in between.
    OverviewHost& host() const { return *m_host; }
    void setHost(OverviewHost& host) { m_host = &host; }

    // Controls, named as in the window design.
    QLabel *LabelCalA, *LabelCalB; // calibrated A and B, right of LabelE1 and LabelE2
    QLabel *LabelE1, *LabelE2, *Label6, *Label7, *LabelIN, *LabelOUT, *Label13, *Label5, *Label8;
    QCheckBox* CheckBox2;
    QFrame *Panel1, *Panel2, *Panel3, *PanelIN, *PanelOUT, *PanelAOUT, *PanelIN1;
    TAnal* Anal1 = nullptr;
    TAnal* Anal2 = nullptr;
    TAnal* Anal3 = nullptr;
    std::array<TShape*, 8> InputShapes{};      // index = bit (Shape2 .. Shape9)
    std::array<QPushButton*, 8> ToggleBoxes{}; // index = bit (ToggleBox0 .. ToggleBox7)
    QSlider* TrackBarDAC;
    QCheckBox *CheckBoxNeedle, *CheckBoxX10, *CheckBoxAUTO;
    TShape* Shape10;
    // Connection controls.
    QPushButton *NoHard, *Button1;
    // "Automatisch &wiederverbinden": a lost box is connected again when it comes back.
    QCheckBox* CheckBoxReconnect;
    // The link to the box: connects without blocking, notices a lost box, reconnects it.
    interfacebox::BoxLink* link;
    TShape* Shape1;
    QLabel *Label9, *Label14;
    QListWidget* ListBoxCOM;
    QListWidget* ListBox2; // hidden, sorted scratch list
    QLabel *i2cADDA, *i2cDIN, *i2cDOUT, *i2cLCD;
    QTimer* Timer2;
    QTimer* TimerCOM;

signals:
    // Every poll, with the readings of A and B (the large readout follows them).
    void inputsPolled(int a, int b);
    // A double-click on the meter of A or B.
    void meterDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConnectionControls();
    void CheckBox2Change();
    void CheckBoxNeedleChange();
    void CheckBoxAUTOChange();
    void ToggleBoxClick(QPushButton* sender);
    void TrackBarDACMouseWheel(int delta);
    void ListBox1SelectionChange();
    void connectDone(const interfacebox::ConnectResult& result);
    void reconnected(const interfacebox::ConnectResult& result);
    void showWaiting(const QString& status);
    void endConnectWait();
    // After a box answered: the analog output and the toggles' pattern go to it, red needles.
    void takeOverOutputs(bool answered);
    void setToggleCaptionColour(QPushButton* toggle);
    void showCalibrated(QLabel* label, int input, double volts);
    void describePorts();
    OverviewHost* m_host;
    bool m_onOverviewPage = true;
    bool m_busyCursor = false;
    std::string m_connectPort;
    // Set by a click on "Seriell verbinden" (or Enter), taken by the connect it starts: only
    // that connect explains a port that does not open or does not answer.
    bool m_explainOpenFailure = false;
    QStringList m_addedPorts;
    QHash<QString, QString> m_portDescriptions; // port name -> what is behind it
    double m_countsPerVolt = interfacebox::kCountsPerVolt5V;
    InputCalibrations m_calibrations;
};

// A calibrated reading with its unit: "23.4 °C" ("---" where it cannot be shown).
QString CalibratedReading(const Calibration& c, double volts, double countsPerVolt);
