#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class UserPrompts;
struct WallpaperRow;

namespace Ui {
class COptionsDlg;
}

// "Custom Wallpaper": the one picture kept on this computer that a factory reset may send to a display,
// and the switch that says whether it does.
class COptionsDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COptionsDlg)

public:
    COptionsDlg(QWidget* parent, UserPrompts& prompts);
    ~COptionsDlg() override;

private:
    void addRow(const WallpaperRow& row);
    std::vector<WallpaperRow> rows() const;
    void addPicture();
    void removePicture();
    void save();

    std::unique_ptr<Ui::COptionsDlg> m_ui;
    UserPrompts& m_prompts;
};
