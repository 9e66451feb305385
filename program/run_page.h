// The editor page "RUN" (TabSheetRUN): start/stop, highlighting and menu switches, the delay
// slider and the output window Memo1p. The program page wires its handlers.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

class RunPage : public QWidget {
    Q_OBJECT
public:
    explicit RunPage(QWidget* parent = nullptr);

    QFrame* Panel6p;
    QLabel* LabelProgramm;
    QPushButton* ButtonRUN;
    QCheckBox* CheckBox2p;   // "Markier&t"
    QCheckBox* CheckBoxMenu; // "Men&ü"
    QLabel* LabelDelay;
    QSlider* Slider1;
    QPlainTextEdit* Memo1p;
};
