// The program page (content of TabSheet6): the displayed program list ListBox1p over the
// editor pages PageControl2, whose last page "RUN" runs the program. Holds the program text
// ListBox1real and the run. ProgramPage is split over two files: program_page.cpp (list,
// files, title, run) and program_editor.cpp (editor, keys, menus).
#pragma once

#include "editor_pages.h"
#include "program_page_host.h"
#include "program_run.h"
#include "program_text.h"
#include "run_page.h"

#include <QListWidget>
#include <functional>
#include <memory>

class ProgramPage : public QWidget {
    Q_OBJECT
public:
    // Fills tabSheet6 and stays its only child widget.
    ProgramPage(QWidget* tabSheet6, ProgramPageHost& host);
    ~ProgramPage() override;

    // The window's start-up stages that belong to this page, in the order it runs them.
    void SelectFirstEntries(); // the editor lists on their first items
    void ShowDefaultProgram(); // the three-line default program, shown
    void ResetProgramCounter();
    // With the window's arguments (index 0 is the program): loads the first argument in
    // place of the default program; true when it was loaded and the program page should
    // become the active page.
    bool LoadCommandLineFile(const QStringList& arguments);
    // Files dropped on the window; true when the first one was loaded and the program page
    // should become the active page.
    bool FormDropFiles(const QStringList& fileNames);
    // On every page change: the program menu is shown only on the program page.
    void ApplyMenuRule(bool onProgramPage);
    // The program file last loaded or saved; empty after "Alles löschen" or without one.
    QString currentFile() const { return m_currentFile; }

    // Handlers.
    void ListBox1realClick();
    void MenuLadenClick();
    void MenuSpeichernClick();
    void MenuClearClick();
    void ButtonRUNClick();
    void Slider1Change();
    void CheckBox2pChange();
    void CheckBoxMenuChange();
    // Editor.
    void Button1pClick();
    void DeleteProgramLines();
    void LoadLineIntoEditor();
    void MenuItem1Click() { DeleteProgramLines(); }
    void MenuItemRUNClick();
    void MenuItemXClick();

    ProgramText ListBox1real;
    QListWidget* ListBox1p;
    MultiRowTabWidget* PageControl2;
    RunPage* TabSheetRUN;
    std::unique_ptr<EditorPages> editor;
    QMenu* PopupMenu1;
    ProgramRun* run;

    // The file dialogs; an empty name means the user cancelled. Replaceable for tests.
    std::function<QString()> askOpenFileName;
    std::function<QString()> askSaveFileName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class EngineHost;
    void buildEditor();
    void buildMenus();
    void setMainMenuVisible(bool visible);
    void focusLine(int line);
    void setTitle(const QString& fileName);
    // Loads into the program text; reports read errors. True when the file was accepted.
    bool loadFile(const QString& fileName, bool* rejected = nullptr);

    ProgramPageHost& m_host;
    std::unique_ptr<EngineHost> m_engineHost;
    std::vector<QAction*> m_mainMenuActions;
    bool m_f5Pressed = false;
    QString m_currentFile;
};
