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

    // A new line at the end of the output window. The window shows the newest line unless
    // the user has scrolled up to read an older one.
    void appendOutput(const QString& line);
    // Whether the end of the output is in view.
    bool followsOutput() const;

    QFrame* Panel6p;
    QLabel* LabelProgramm;
    QPushButton* ButtonRUN;
    QCheckBox* CheckBox2p;   // "Markier&t"
    QCheckBox* CheckBoxMenu; // "Men&ü"
    QLabel* LabelDelay;
    QSlider* Slider1;
    QPlainTextEdit* Memo1p;

private:
    int m_maximum = 0; // the scroll range's end before its latest change
};
