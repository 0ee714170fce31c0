/*
 * Shows the stored wallpaper rows and the upload switch, lets the user add one picture or remove
 * it, and on OK saves both together with SaveWallpaper. The dialog closes only when saving
 * succeeds; otherwise it stays open with the list as edited.
 */
#include "COptionsDlg.h"

#include "programs/CustomWallpaper.h"
#include "shell/ListColumns.h"
#include "shell/UserPrompts.h"

#include "ui_COptionsDlg.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

enum Column { kFileNameColumn, kTypeColumn, kFullPathColumn };

} // namespace

COptionsDlg::COptionsDlg(QWidget* parent, UserPrompts& prompts)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::COptionsDlg>()),
      m_prompts(prompts)
{
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->wallpaperList;
    // Base pixel widths, scaled afterwards by ScaleListColumnsForDpi to the screen's logical DPI.
    list->setColumnWidth(kFileNameColumn, 100);
    list->setColumnWidth(kTypeColumn, 60);
    list->setColumnWidth(kFullPathColumn, 180);
    ScaleListColumnsForDpi(*list, logicalDpiX());
    const WallpaperState stored = LoadWallpaperState();
    for (const WallpaperRow& row : stored.rows)
        addRow(row);
    m_ui->uploadCheck->setChecked(stored.enabled);
    connect(m_ui->addButton, &QPushButton::clicked, this, &COptionsDlg::addPicture);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &COptionsDlg::removePicture);
    connect(m_ui->okButton, &QPushButton::clicked, this, &COptionsDlg::save);
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::addRow(const WallpaperRow& row)
{
    // Created with the list as its parent, the item is owned by the list and added at its end; the
    // tooltip shows a path the column may cut short.
    auto* item = new QTreeWidgetItem(m_ui->wallpaperList, {row.fileName, row.typeText, row.fullPath});
    item->setToolTip(kFullPathColumn, row.fullPath);
}

// Reads the rows back in their shown order, in the same column order addRow wrote them.
std::vector<WallpaperRow> COptionsDlg::rows() const
{
    std::vector<WallpaperRow> rows;
    const QTreeWidget* list = m_ui->wallpaperList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back({item->text(kFileNameColumn), item->text(kTypeColumn), item->text(kFullPathColumn)});
    }
    return rows;
}

void COptionsDlg::addPicture()
{
    // A second picture is refused while any row is present, so adding here never leaves more than
    // one.
    if (m_ui->wallpaperList->topLevelItemCount() > 0) {
        m_prompts.message(this, QStringLiteral("Info"), OnlyOneWallpaperMessage(), UserPrompts::Buttons::Ok,
            UserPrompts::Icon::Information);
        return;
    }
    const QString path = m_prompts.openFile(this, QStringLiteral("Open"), {}, QStringLiteral("PNG Files (*.png)"));
    // An empty path means the file prompt was cancelled.
    if (path.isEmpty())
        return;
    // A display would get whatever bytes the file holds: only a picture becomes the wallpaper.
    // Asked of regular files only: a pipe would keep the reader waiting.
    if (!QFileInfo(path).isFile() || !QImageReader(path).canRead()) {
        m_prompts.message(this, QStringLiteral("Lumaslab"), QStringLiteral("The selected file is not a picture."),
            UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    addRow(NewWallpaperRow(path));
}

void COptionsDlg::removePicture()
{
    // Deleting a QTreeWidgetItem also takes it out of its list, so nothing else is needed; with
    // nothing selected nothing happens.
    qDeleteAll(m_ui->wallpaperList->selectedItems());
}

void COptionsDlg::save()
{
    // The list and the switch are saved together; on failure the dialog stays open so the user can
    // remove the picture or try again.
    if (!SaveWallpaper(rows(), m_ui->uploadCheck->isChecked())) {
        m_prompts.message(this, QStringLiteral("Lumaslab"),
            QStringLiteral("The custom wallpaper could not be saved. Check that the picture file can still be "
                           "read, or remove it from the list."),
            UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    accept();
}
