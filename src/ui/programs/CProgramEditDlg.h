#pragma once

#include "shell/DialogRunner.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class UserPrompts;

namespace Ui {
class CProgramEditDlg;
}

// What the program editor is opened with.
struct ProgramEditInputs {
    QString name; // the initial name; empty for a new program
    bool deviceMode = false; // opened for a display: offers "Save and Upload"
    bool newProgram = true; // the target model comes from the display's size, else from the program's
    int width = 0; // the stored program's canvas (0 for a new program)
    int height = 0;
    int displayWidth = 0; // the display's panel, for a new program
    int displayHeight = 0;
    int canvasWidth = 0; // a new program's canvas when the model offers it (a cascade's); else one panel
    int canvasHeight = 0;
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

    // Makes the still pictures of videos for the preview, off the GUI thread; ThumbnailFor's shape. Unset:
    // ThumbnailFor with the ffmpeg it finds.
    using ThumbnailMaker = std::function<bool(const QString& videoPath, QString& thumbnailPath)>;
    void setThumbnailMaker(ThumbnailMaker maker);

    // Close, Escape and the window's close button: changes are thrown away only when the user agrees.
    void reject() override;

private:
    struct State;

    void fillTargets();
    void targetChanged();
    void widthChanged();
    void addItem(bool picture);
    void removeItem();
    void moveItem(int step);
    void selectionChanged();
    void refreshOptions();
    void refreshPreview();
    void thumbnailReady(const QString& videoPath, const QString& thumbnailPath);
    void effectChanged();
    void writeBack(int column, const QString& text);
    void updateButtons();
    void save(bool upload);
    // Everything the user can change, to tell whether anything was.
    QStringList contents() const;

    std::unique_ptr<Ui::CProgramEditDlg> m_ui;
    std::unique_ptr<State> m_state;
};
