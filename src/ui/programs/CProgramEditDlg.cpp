/*
 * Edits one program: its name, target model and canvas size, and an ordered list of pictures and
 * videos whose display time, effect and speed are kept as row texts. The constructor fills the
 * boxes, loads the stored program or starts blank, connects the handlers last and snapshots
 * contents() so that closing can tell whether anything changed. Choosing a row sets the option
 * boxes and the preview; changing a box writes that text back into the chosen row, guarded by
 * State::refreshing. Saving hands the rows to SaveEditedProgram and closes only on success, after
 * which name(), width(), height() and uploadRequested() give the result.
 */
#include "CProgramEditDlg.h"

#include "programs/DisplayTime.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramStore.h"
#include "programs/TargetModels.h"
#include "programs/ThumbnailQueue.h"
#include "programs/TransitionTables.h"
#include "shell/NumberText.h"
#include "shell/SiteLinks.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CProgramEditDlg.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>

#include <array>

namespace {

// FullPathColumn is hidden but still read for the preview and for saving; ColumnCount lets
// contents() walk every column.
enum Column { FileNameColumn, TypeColumn, DurationColumn, EffectColumn, SpeedColumn, FullPathColumn, ColumnCount };
// Below this the names say too little to tell items apart; the short columns are wider anyway.
constexpr int kNameColumnLetters = 8;

const QString kCaption = QStringLiteral("Lumaslab");

// The row texts go in the order of Column; RowOf reads them back in the same order.
QTreeWidgetItem* MakeRow(const EditorRow& row)
{
    auto* item = new QTreeWidgetItem(
        QStringList{row.fileName, row.typeText, row.durationText, row.effectText, row.speedText, row.fullPath});
    item->setToolTip(FileNameColumn, row.fullPath);
    return item;
}

EditorRow RowOf(const QTreeWidgetItem& item)
{
    return {item.text(FileNameColumn), item.text(TypeColumn), item.text(DurationColumn), item.text(EffectColumn),
        item.text(SpeedColumn), item.text(FullPathColumn)};
}

// Selects the entry with the text; an entry that is not there leaves the box as it is.
void SelectText(QComboBox& box, const QString& text)
{
    const int at = box.findText(text);
    if (at >= 0)
        box.setCurrentIndex(at);
}

// A selected text that is not in the list gives indexOf -1, so the first entry is chosen instead.
void FillBox(QComboBox& box, const QStringList& texts, const QString& selected)
{
    box.clear();
    box.addItems(texts);
    box.setCurrentIndex(std::max(0, static_cast<int>(texts.indexOf(selected))));
}

} // namespace

// savedName stays empty until a save succeeds; the accessors use that to choose between the inputs
// and the saved values.
struct CProgramEditDlg::State {
    State(UserPrompts& prompts, ProgramEditInputs inputs) : prompts(prompts), inputs(std::move(inputs)) { }

    UserPrompts& prompts;
    ProgramEditInputs inputs;
    std::vector<TargetModel> models = TargetModels();
    ThumbnailMaker thumbnailMaker;
    std::unique_ptr<ThumbnailQueue> thumbnails; // made on the first video shown
    QString awaitedVideo; // the video whose thumbnail the preview waits for
    int selectedRow = -1;
    bool refreshing = false; // the option boxes are being set from a row, not by the user
    bool uploadRequested = false;
    QString savedName;
    int savedWidth = 0;
    int savedHeight = 0;
    QStringList opened; // contents() as the dialog opened
};

CProgramEditDlg::CProgramEditDlg(QWidget* parent, UserPrompts& prompts, ProgramEditInputs inputs, DialogRunner)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CProgramEditDlg>()),
      m_state(std::make_unique<State>(prompts, std::move(inputs)))
{
    m_ui->setupUi(this);
    m_ui->samplesLink->setText(QStringLiteral("<a href=\"%1/tools/effects/index.html\">Samples</a>").arg(SiteUrl()));

    QTreeWidget& list = *m_ui->itemList;
    list.setColumnHidden(FullPathColumn, true);
    // Short values are shown whole; the file and effect names share the room that is left.
    QHeaderView& header = *list.header();
    // Not stretching the last section lets the Stretch modes below share the spare width between
    // the file and effect names alone.
    header.setStretchLastSection(false);
    // Every section is at least kNameColumnLetters average characters wide.
    header.setMinimumSectionSize(list.fontMetrics().averageCharWidth() * kNameColumnLetters);
    for (const int column : {TypeColumn, DurationColumn, SpeedColumn})
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (const int column : {FileNameColumn, EffectColumn})
        header.setSectionResizeMode(column, QHeaderView::Stretch);
    m_ui->nameEdit->setText(m_state->inputs.name);

    // Filled here so the box has entries at once; refreshOptions fills it again for each chosen
    // picture.
    for (const int seconds : kDisplayTimeChoices)
        m_ui->durationCombo->addItem(DisplayTimeText(seconds));
    m_ui->effectCombo->addItems(EffectNames());
    m_ui->speedCombo->addItems(SpeedNames());

    auto* addMenu = new QMenu(m_ui->addButton);
    QAction* picture = addMenu->addAction(QStringLiteral("&Picture"));
    picture->setObjectName(QStringLiteral("addPictureAction"));
    QAction* video = addMenu->addAction(QStringLiteral("&Video"));
    video->setObjectName(QStringLiteral("addVideoAction"));
    m_ui->addButton->setMenu(addMenu);
    // Both menu actions share addItem: true for a picture, false for a video.
    connect(picture, &QAction::triggered, this, [this] { addItem(true); });
    connect(video, &QAction::triggered, this, [this] { addItem(false); });

    fillTargets();
    // An existing program's stored record supplies its rows, and also its size when the inputs
    // give 0 by 0; a new program starts from the display's size to choose the model.
    ProgramRecord stored;
    if (!m_state->inputs.newProgram)
        stored = FindProgram(m_state->inputs.name);
    int width = m_state->inputs.newProgram ? m_state->inputs.displayWidth : m_state->inputs.width;
    int height = m_state->inputs.newProgram ? m_state->inputs.displayHeight : m_state->inputs.height;
    if (!m_state->inputs.newProgram && width == 0 && height == 0) {
        width = stored.width;
        height = stored.height;
    }
    {
        const QSignalBlocker blocker(m_ui->targetCombo);
        // Blocked, and targetChanged is then called once by hand, so the size boxes are filled
        // exactly once here.
        m_ui->targetCombo->setCurrentIndex(static_cast<int>(ChooseTargetModel(m_state->models, width, height)));
    }
    targetChanged();
    // A new program asks for the canvas size given in the inputs, taking the first entry of a box
    // that does not offer it; widthChanged then places the preview for that width.
    if (m_state->inputs.newProgram) {
        const int width = m_ui->widthCombo->findText(QString::number(m_state->inputs.canvasWidth));
        const int height = m_ui->heightCombo->findText(QString::number(m_state->inputs.canvasHeight));
        m_ui->widthCombo->setCurrentIndex(std::max(0, width));
        m_ui->heightCombo->setCurrentIndex(std::max(0, height));
        widthChanged();
    } else {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(stored.items.size()));
        for (const ProgramItem& item : stored.items)
            rows.append(MakeRow(RowForStoredItem(m_state->inputs.name, item)));
        // All rows are added at once; nothing is selected yet, so the option boxes start disabled.
        list.addTopLevelItems(rows);
    }

    // Connected only after the boxes and rows are set up, so filling them wrote nothing back into
    // the rows.
    connect(m_ui->targetCombo, &QComboBox::currentIndexChanged, this, &CProgramEditDlg::targetChanged);
    connect(m_ui->widthCombo, &QComboBox::currentIndexChanged, this, &CProgramEditDlg::widthChanged);
    connect(&list, &QTreeWidget::itemSelectionChanged, this, &CProgramEditDlg::selectionChanged);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CProgramEditDlg::removeItem);
    connect(m_ui->moveUpButton, &QPushButton::clicked, this, [this] { moveItem(-1); });
    connect(m_ui->moveDownButton, &QPushButton::clicked, this, [this] { moveItem(1); });
    connect(m_ui->durationCombo, &QComboBox::currentIndexChanged, this,
        [this] { writeBack(DurationColumn, m_ui->durationCombo->currentText()); });
    connect(m_ui->effectCombo, &QComboBox::currentIndexChanged, this, &CProgramEditDlg::effectChanged);
    connect(m_ui->speedCombo, &QComboBox::currentIndexChanged, this,
        [this] { writeBack(SpeedColumn, m_ui->speedCombo->currentText()); });
    connect(m_ui->saveButton, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_ui->saveUploadButton, &QPushButton::clicked, this, [this] { save(true); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Save and upload is offered only in device mode.
    m_ui->saveUploadButton->setVisible(m_state->inputs.deviceMode);
    refreshOptions();
    updateButtons();
    // Taken last, after every box is set, so an untouched dialog compares equal on close.
    m_state->opened = contents();
}

CProgramEditDlg::~CProgramEditDlg() = default;

QString CProgramEditDlg::name() const
{
    // Before a successful save these give what the dialog was opened with; after one, what was
    // saved.
    return m_state->savedName.isEmpty() ? m_state->inputs.name : m_state->savedName;
}

int CProgramEditDlg::width() const
{
    return m_state->savedName.isEmpty() ? m_state->inputs.width : m_state->savedWidth;
}

int CProgramEditDlg::height() const
{
    return m_state->savedName.isEmpty() ? m_state->inputs.height : m_state->savedHeight;
}

bool CProgramEditDlg::uploadRequested() const
{
    return m_state->uploadRequested;
}

// The old queue is dropped so that the next video makes a new one with this maker.
void CProgramEditDlg::setThumbnailMaker(ThumbnailMaker maker)
{
    m_state->thumbnailMaker = std::move(maker);
    m_state->thumbnails.reset();
}

// Both the Escape key and the Close button come here. Only a changed dialog asks first; a new
// program, which has no input name, is named by what is typed.
void CProgramEditDlg::reject()
{
    if (contents() != m_state->opened) {
        const QString name = m_state->inputs.name.isEmpty() ? m_ui->nameEdit->text().trimmed() : m_state->inputs.name;
        if (!m_state->prompts.askYesNo(this, kCaption, DiscardChangesQuestion(name)))
            return;
    }
    QDialog::reject();
}

// A flat list of every text the user can change: name, target and size, then each cell of each row
// in order. With two rows that is 4 + 2 × 6 = 16 strings, and moving a row changes the list just
// as editing one does.
QStringList CProgramEditDlg::contents() const
{
    QStringList texts{m_ui->nameEdit->text(), m_ui->targetCombo->currentText(), m_ui->widthCombo->currentText(),
        m_ui->heightCombo->currentText()};
    const QTreeWidget& list = *m_ui->itemList;
    for (int at = 0; at < list.topLevelItemCount(); ++at) {
        const QTreeWidgetItem& row = *list.topLevelItem(at);
        for (int column = 0; column < ColumnCount; ++column)
            texts.append(row.text(column));
    }
    return texts;
}

void CProgramEditDlg::fillTargets()
{
    // Blocked so that clearing and refilling the box does not run targetChanged at each step.
    const QSignalBlocker blocker(m_ui->targetCombo);
    m_ui->targetCombo->clear();
    for (const TargetModel& model : m_state->models)
        m_ui->targetCombo->addItem(model.name);
}

void CProgramEditDlg::targetChanged()
{
    const int at = m_ui->targetCombo->currentIndex();
    // An empty model box gives -1, and nothing is changed.
    if (at < 0 || at >= static_cast<int>(m_state->models.size()))
        return;
    const TargetModel& model = m_state->models[static_cast<size_t>(at)];
    auto fill = [](QComboBox& box, const std::vector<int>& values, int wanted) {
        const QSignalBlocker blocker(&box);
        box.clear();
        for (const int value : values)
            box.addItem(QString::number(value));
        // The program's own size when the panel offers it; otherwise the first, so a size is always chosen.
        const int found = box.findText(QString::number(wanted));
        box.setCurrentIndex(found >= 0 ? found : 0);
    };
    // Each model offers its own sizes; the wanted size is always the program's input size, not the
    // current choice, so switching models and back restores it wherever it is offered.
    fill(*m_ui->widthCombo, CanvasWidthChoices(model), m_state->inputs.width);
    fill(*m_ui->heightCombo, CanvasHeightChoices(model), m_state->inputs.height);
    // The fills were blocked, so the preview is laid out here once.
    widthChanged();
}

void CProgramEditDlg::widthChanged()
{
    // Shows as many of the six panel frames as PreviewFrameCount gives for the chosen width and
    // spreads the preview over them: for 3, frames 1 to 3 show and the preview covers the union of
    // frames 1 and 3, 2 pixels in from its border.
    const int frames = PreviewFrameCount(m_ui->widthCombo->currentIndex());
    const std::array<QFrame*, 6> all = {m_ui->panelFrame1, m_ui->panelFrame2, m_ui->panelFrame3, m_ui->panelFrame4,
        m_ui->panelFrame5, m_ui->panelFrame6};
    for (int at = 0; at < static_cast<int>(all.size()); ++at)
        all[static_cast<size_t>(at)]->setVisible(at < frames);
    const QRect spanned = all[0]->geometry().united(all[static_cast<size_t>(frames - 1)]->geometry());
    // The control draws its picture stretched over its new size: nothing to load again.
    m_ui->previewPicture->setGeometry(spanned.adjusted(2, 2, -2, -2));
    // Raised so that it is drawn above the frames it lies on.
    m_ui->previewPicture->raise();
}

void CProgramEditDlg::addItem(bool picture)
{
    const QString caption = QStringLiteral("Open");
    const QString filter = picture ? QStringLiteral("Image File (*.jpg *.png *.bmp *.gif *.tiff);;All Files (*)")
                                   : QStringLiteral("Video File (*.mp4 *.mpg *.avi *.mov *.vod *.dat *.flv *.rmvb "
                                                    "*.rm);;All Files (*)");
    const QString path = m_state->prompts.openFile(this, caption, QString(), filter);
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    QTreeWidgetItem* row = MakeRow(picture ? NewPictureRow(path) : NewVideoRow(path));
    m_ui->itemList->addTopLevelItem(row);
    // Making the new row current also selects it, which runs selectionChanged for its options and
    // preview.
    m_ui->itemList->setCurrentItem(row);
    m_ui->itemList->scrollToItem(row);
    updateButtons();
}

void CProgramEditDlg::removeItem()
{
    QTreeWidget& list = *m_ui->itemList;
    const int row = m_state->selectedRow;
    // Only a row that still exists and is still selected is removed.
    if (row < 0 || row >= list.topLevelItemCount() || !list.topLevelItem(row)->isSelected())
        return;
    // takeTopLevelItem hands the item over, so it is deleted here; selectionChanged then runs
    // directly so that selectedRow, the boxes, the preview and the buttons follow the removal.
    delete list.takeTopLevelItem(row);
    selectionChanged();
}

void CProgramEditDlg::moveItem(int step)
{
    QTreeWidget& list = *m_ui->itemList;
    const int row = m_state->selectedRow;
    // Moving row 2 up gives target 1; moving the top row up or the bottom row down is refused.
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list.topLevelItemCount())
        return;
    {
        // Signals are held while the row is out of the list, so selectionChanged runs once, after
        // the item is back in place and current.
        const QSignalBlocker blocker(&list);
        QTreeWidgetItem* item = list.takeTopLevelItem(row);
        list.insertTopLevelItem(target, item);
        list.setCurrentItem(item);
    }
    selectionChanged();
}

void CProgramEditDlg::selectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_ui->itemList->selectedItems();
    // Only the first selected row counts; -1 means none.
    m_state->selectedRow = selected.isEmpty() ? -1 : m_ui->itemList->indexOfTopLevelItem(selected.front());
    refreshOptions();
    refreshPreview();
    updateButtons();
}

void CProgramEditDlg::refreshOptions()
{
    // While refreshing is set, the box changes made below neither write back into the row nor
    // refill the speed box.
    m_state->refreshing = true;
    const QTreeWidgetItem* row
        = m_state->selectedRow >= 0 ? m_ui->itemList->topLevelItem(m_state->selectedRow) : nullptr;
    // Only pictures have options: for a video or no row the three boxes are disabled and keep
    // whatever they showed.
    const bool image = row && row->text(TypeColumn) == kImageTypeText;
    for (QComboBox* box : {m_ui->durationCombo, m_ui->effectCombo, m_ui->speedCombo})
        box->setEnabled(image);
    if (image) {
        // A stored time that is not among the choices is offered too, so that changing another option
        // never replaces it.
        QComboBox& duration = *m_ui->durationCombo;
        duration.clear();
        for (const int seconds : kDisplayTimeChoices)
            duration.addItem(DisplayTimeText(seconds));
        const QString time = row->text(DurationColumn);
        // A stored time that is not among the choices is inserted before the first choice that is
        // not shorter, so the list stays in order of length.
        if (duration.findText(time) < 0 && !time.isEmpty()) {
            const int seconds = ReadDisplayTime(time);
            int at = 0;
            while (at < duration.count() && kDisplayTimeChoices[static_cast<size_t>(at)] < seconds)
                ++at;
            duration.insertItem(at, time);
        }
        SelectText(duration, time);
        SelectText(*m_ui->effectCombo, row->text(EffectColumn));
        // The speed entries depend on the effect, so the speed box is refilled for the row's
        // effect, with the row's speed as SpeedTextForEffect gives it for that effect.
        FillBox(*m_ui->speedCombo, SpeedChoicesForEffect(m_ui->effectCombo->currentText()),
            SpeedTextForEffect(m_ui->effectCombo->currentText(), row->text(SpeedColumn)));
    }
    m_state->refreshing = false;
}

void CProgramEditDlg::effectChanged()
{
    // Ignored while a row is being shown, so only the user's choice refills the speed box.
    if (m_state->refreshing)
        return;
    const QString effect = m_ui->effectCombo->currentText();
    // The current speed is carried over to the new effect as SpeedTextForEffect gives it; when the
    // new choices lack it, FillBox picks the first.
    const QString speed = SpeedTextForEffect(effect, m_ui->speedCombo->currentText());
    m_state->refreshing = true;
    FillBox(*m_ui->speedCombo, SpeedChoicesForEffect(effect), speed);
    m_state->refreshing = false;
    // The effect and the speed that resulted are both written, since refilling may have changed
    // the speed.
    writeBack(EffectColumn, effect);
    writeBack(SpeedColumn, m_ui->speedCombo->currentText());
}

// Only the option the user changed is written: the row's other texts stay as they were.
void CProgramEditDlg::writeBack(int column, const QString& text)
{
    // Nothing is written while the boxes are being set from a row, or when no row is chosen.
    if (m_state->refreshing || m_state->selectedRow < 0)
        return;
    if (QTreeWidgetItem* row = m_ui->itemList->topLevelItem(m_state->selectedRow))
        row->setText(column, text);
}

void CProgramEditDlg::refreshPreview()
{
    CPictureCtrl& preview = *m_ui->previewPicture;
    const QTreeWidgetItem* row
        = m_state->selectedRow >= 0 ? m_ui->itemList->topLevelItem(m_state->selectedRow) : nullptr;
    // Clearing the awaited video first makes any thumbnail still on its way for an earlier row be
    // ignored.
    m_state->awaitedVideo.clear();
    if (!row) {
        preview.clear();
        preview.setVideoPlaceholder(false);
        return;
    }
    const QString path = row->text(FullPathColumn);
    if (row->text(TypeColumn) != kVideoTypeText) {
        // loadFile also drops the video placeholder.
        preview.loadFile(path);
        return;
    }
    // The placeholder stands until the still picture is made, off this thread.
    preview.clear();
    preview.setVideoPlaceholder(true);
    // Made on the first video and connected once; later videos reuse it.
    if (!m_state->thumbnails) {
        m_state->thumbnails = std::make_unique<ThumbnailQueue>(m_state->thumbnailMaker);
        connect(m_state->thumbnails.get(), &ThumbnailQueue::ready, this, &CProgramEditDlg::thumbnailReady);
    }
    m_state->awaitedVideo = path;
    m_state->thumbnails->request(path);
}

void CProgramEditDlg::thumbnailReady(const QString& videoPath, const QString& thumbnailPath)
{
    // A later choice of row has made this answer stale.
    if (videoPath != m_state->awaitedVideo)
        return;
    // Cleared so that a second answer for the same video is ignored.
    m_state->awaitedVideo.clear();
    // loadFile has already cleared the placeholder, so when there is no thumbnail or it cannot be
    // read the placeholder is set again.
    if (thumbnailPath.isEmpty() || !m_ui->previewPicture->loadFile(thumbnailPath)) {
        m_ui->previewPicture->clear();
        m_ui->previewPicture->setVideoPlaceholder(true);
    }
}

void CProgramEditDlg::updateButtons()
{
    // Saving needs at least one row; Remove needs a chosen row, Up a row below the first, Down a
    // row above the last.
    const bool rows = m_ui->itemList->topLevelItemCount() > 0;
    m_ui->saveButton->setEnabled(rows);
    m_ui->saveUploadButton->setEnabled(rows);
    const int row = m_state->selectedRow;
    m_ui->removeButton->setEnabled(row >= 0);
    m_ui->moveUpButton->setEnabled(row > 0);
    m_ui->moveDownButton->setEnabled(row >= 0 && row + 1 < m_ui->itemList->topLevelItemCount());
}

void CProgramEditDlg::save(bool upload)
{
    ProgramEditRequest request;
    request.nameText = m_ui->nameEdit->text();
    // The old name is given only for an existing program, so SaveEditedProgram can tell an edit
    // from a new program.
    request.editedName = m_state->inputs.existingProgram ? m_state->inputs.name : QString();
    // The sizes are read as the leading number of each box's text.
    request.width = LeadingInt(m_ui->widthCombo->currentText());
    request.height = LeadingInt(m_ui->heightCombo->currentText());
    const QTreeWidget& list = *m_ui->itemList;
    for (int at = 0; at < list.topLevelItemCount(); ++at)
        request.rows.push_back(RowOf(*list.topLevelItem(at)));

    const ProgramEditResult result = SaveEditedProgram(request);
    // Any outcome other than Saved shows the message and keeps the dialog open with nothing
    // recorded.
    if (result.outcome != ProgramEditOutcome::Saved) {
        m_state->prompts.warning(this, kCaption, result.message);
        return;
    }
    // The saved name is taken from the result, not from the name box.
    m_state->savedName = result.name;
    m_state->savedWidth = request.width;
    m_state->savedHeight = request.height;
    m_state->uploadRequested = upload;
    accept();
}
