#pragma once

#include "shell/DialogRunner.h"

#include <QDialog>
#include <QString>

#include <memory>

class UserPrompts;

// What the program editor is opened with.
struct ProgramEditInputs {
    QString name; // the initial name; empty for a new program
    bool deviceMode = false; // opened for a display: offers "Save and Upload"
    bool newProgram = true; // the target model comes from the display's size, else from the program's
    int width = 0; // the stored program's canvas (0 for a new program)
    int height = 0;
    int displayWidth = 0; // the display's panel, for a new program
    int displayHeight = 0;
    bool existingProgram = false; // editing a stored program: saving under its own name is allowed
};

// "New Program": composes or changes one program (name, canvas, pictures and videos) and stores it.
class CProgramEditDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CProgramEditDlg)

public:
    CProgramEditDlg(QWidget* parent, UserPrompts& prompts, ProgramEditInputs inputs, DialogRunner runDialog = {});
    ~CProgramEditDlg() override;

    // Valid once the dialog ended with OK.
    QString name() const;
    int width() const;
    int height() const;
    bool uploadRequested() const; // ended through "Save and Upload"

private:
    struct State;
    std::unique_ptr<State> m_state;
};
