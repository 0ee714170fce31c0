/*
 * Drives the program editor dialog through its named child widgets, with ScriptedPrompts answering
 * every file chooser and message, and checks what it shows and what it writes to the program
 * store. The fixture points XDG_DATA_HOME and the log into a fresh temporary folder per test and
 * builds picture and plain files there. It opens dialogs whose latest instance every helper
 * reaches through m_dialog. Tests cover the canvas and model choices, item options and their
 * storage, column widths, copying and reopening, name refusals, the discard question, Save and
 * Upload, the video thumbnail preview and the picture control itself.
 */
#include "ScriptedPrompts.h"
#include "TestEnv.h"
#include "programs/CPictureCtrl.h"
#include "programs/CProgramEditDlg.h"
#include "programs/ProgramStore.h"
#include "shell/Log.h"
#include "shell/Md5.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A box's entries or a row's visible texts, joined by "|".
QString Texts(const QComboBox& box)
{
    // Every entry in index order, so a box holding 348 and 696 yields "348|696"; an empty box
    // yields an empty string.
    QStringList texts;
    for (int at = 0; at < box.count(); ++at)
        texts.append(box.itemText(at));
    return texts.join(u'|');
}

QString RowTexts(const QTreeWidgetItem& row)
{
    // Only columns 0 to 4; column 5, which the reopening test reads as the asset's full path, is
    // left out, so rows compare without folder names.
    QStringList texts;
    for (int column = 0; column < 5; ++column)
        texts.append(row.text(column));
    return texts.join(u'|');
}

// Each test with its own data folder, so the program store starts empty.
class ProgramEditDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before the environment is changed when the temporary folder could not be
        // made.
        ASSERT_TRUE(m_root.isValid());
        // Set before any dialog or store call so the program store resolves under this test's own
        // folder; TearDown does not restore it, so each SetUp must set it again.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
        SetLogFilePath(m_root.filePath(QStringLiteral("test.log")).toStdString());
    }
    // Clears the log path before the fixture's temporary folder, which held the log, is removed
    // with m_root.
    void TearDown() override { SetLogFilePath({}); }

    // A small picture file of one colour under the test's folder.
    QString picture(const QString& name, QColor colour = Qt::red, const char* format = "PNG")
    {
        // 8 by 4 pixels of one colour, so any pixel read from a preview tells which file is shown;
        // the format need not match the extension, as the .gif written with PNG bytes shows.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = m_root.filePath(name);
        // A failed save records the path as a test failure but the path is still returned.
        EXPECT_TRUE(image.save(file, format)) << file.toStdString();
        return file;
    }
    QString file(const QString& name, const QByteArray& bytes = "bytes")
    {
        // For files the tests only add by name, such as clip.mp4; the content is five plain bytes
        // unless given.
        const QString path = m_root.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    std::unique_ptr<CProgramEditDlg> open(ProgramEditInputs inputs)
    {
        // The dialog has no parent; the returned pointer owns it while m_dialog keeps a raw copy
        // for the lookup helpers.
        auto dialog = std::make_unique<CProgramEditDlg>(nullptr, m_prompts, std::move(inputs));
        // Every later helper reads the dialog opened last, so helpers may only be called while the
        // owner of that dialog still holds it.
        m_dialog = dialog.get();
        return dialog;
    }
    // A new program for a display of the given size; the default 348 by 1044 is the canvas the
    // save tests later find stored.
    std::unique_ptr<CProgramEditDlg> openNew(int displayWidth = 348, int displayHeight = 1044, bool deviceMode = false)
    {
        ProgramEditInputs inputs;
        inputs.displayWidth = displayWidth;
        inputs.displayHeight = displayHeight;
        inputs.deviceMode = deviceMode;
        return open(inputs);
    }
    std::unique_ptr<CProgramEditDlg> openStored(const QString& name)
    {
        // The canvas comes from the stored record, so a program must have been saved under this
        // name first.
        const ProgramRecord record = FindProgram(name);
        ProgramEditInputs inputs;
        inputs.name = name;
        // Both flags are set together for a stored program; openNew leaves them at their defaults.
        inputs.newProgram = false;
        inputs.existingProgram = true;
        inputs.width = record.width;
        inputs.height = record.height;
        return open(inputs);
    }

    template <typename T> T* child(const char* name) const
    {
        // Searches by object name anywhere below the dialog; a missing child fails the test with
        // its name, and null is still returned.
        T* found = m_dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* box(const char* name) const { return child<QComboBox>(name); }
    QTreeWidget* list() const { return child<QTreeWidget>("itemList"); }
    CPictureCtrl* preview() const { return child<CPictureCtrl>("previewPicture"); }
    // isVisibleTo judges each of the six frames relative to the dialog, so the count works before
    // the dialog is ever shown.
    int visibleFrames() const
    {
        int count = 0;
        for (int n = 1; n <= 6; ++n)
            count += child<QFrame>(QStringLiteral("panelFrame%1").arg(n).toLatin1().constData())->isVisibleTo(m_dialog);
        return count;
    }

    // "+" then "Picture" or "Video", the file chooser answering with the path.
    void add(const QString& path, bool asPicture = true)
    {
        // The answer must be queued before the trigger; the rows checked right after the call show
        // the action has already taken it.
        m_prompts.chooseNext({path});
        child<QAction>(asPicture ? "addPictureAction" : "addVideoAction")->trigger();
    }
    // Making a row current is how the option boxes come to show and edit that row.
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    void save(const QString& name)
    {
        // The name is typed before the click; the dialog's result afterwards tells whether the
        // save was taken.
        child<QLineEdit>("nameEdit")->setText(name);
        child<QPushButton>("saveButton")->click();
    }

    // XXXXXX is replaced to give each test a new folder, removed with everything in it when the
    // fixture is destroyed.
    QTemporaryDir m_root{TestWorkFolder() + QStringLiteral("/editor-XXXXXX")};
    ScriptedPrompts m_prompts;
    CProgramEditDlg* m_dialog = nullptr;
};

TEST_F(ProgramEditDialogTest, TargetModelAndCanvasFromTheDisplaysSize)
{
    std::unique_ptr<CProgramEditDlg> dialog;
    // Opening twice checks that each new dialog builds its target list afresh: eight entries,
    // "other" last and only once.
    for (int round = 0; round < 2; ++round) {
        // openNew runs and sets m_dialog before the assignment destroys the earlier dialog.
        dialog = openNew(1044, 1044);
        QComboBox* target = box("targetCombo");
        ASSERT_EQ(target->count(), 8);
        EXPECT_EQ(target->itemText(7), u"other");
        EXPECT_EQ(Texts(*target).count(QStringLiteral("other")), 1);
        EXPECT_EQ(target->currentText(), u"LX-A1");
        // Width choices are the multiples of 348 for one to five panels: 348, 696, 1044, 1392,
        // 1740.
        EXPECT_EQ(Texts(*box("widthCombo")), u"348|696|1044|1392|1740");
        EXPECT_EQ(box("widthCombo")->currentText(), u"348");
        EXPECT_EQ(Texts(*box("heightCombo")), u"1044");
        EXPECT_EQ(visibleFrames(), 1);
    }

    // The preview spans as many panel frames as the canvas holds panels, up to six.
    const QRect first = child<QFrame>("panelFrame1")->geometry();
    // Index 3 is 1392, four times 348, so four frames show.
    box("widthCombo")->setCurrentIndex(3);
    EXPECT_EQ(visibleFrames(), 4);
    const QRect fourth = child<QFrame>("panelFrame4")->geometry();
    // The preview runs from two pixels inside the first frame's top left corner to two pixels
    // inside the fourth frame's bottom right corner.
    EXPECT_EQ(preview()->geometry(), QRect(first.topLeft() + QPoint(2, 2), fourth.bottomRight() - QPoint(2, 2)));

    // Index 7 is "other": every width from 1 to 1920 and every height from 1 to 1080, index i
    // standing for size i + 1.
    box("targetCombo")->setCurrentIndex(7);
    ASSERT_EQ(box("widthCombo")->count(), 1920);
    EXPECT_EQ(box("widthCombo")->itemText(1919), u"1920");
    ASSERT_EQ(box("heightCombo")->count(), 1080);
    EXPECT_EQ(box("heightCombo")->currentText(), u"1");
    // Index 9 is a width of 10; with "other" chosen all six frames are expected.
    box("widthCombo")->setCurrentIndex(9);
    EXPECT_EQ(visibleFrames(), 6);

    // Sizes no model divides fall to "other"; 0 is divided by any panel.
    const std::tuple<int, int, const char*> sizes[]
        = {{1000, 1000, "other"}, {640, 1920, "LX-A2"}, {0, 0, "LX-A1"}, {224, 756, "LX-C2"}};
    // Each dialog opened here replaces m_dialog, so box reads the one just opened; it is destroyed
    // at the end of its round.
    for (const auto& [width, height, model] : sizes) {
        auto other = openNew(width, height);
        EXPECT_EQ(box("targetCombo")->currentText(), QString::fromLatin1(model)) << width << "x" << height;
    }
}

TEST_F(ProgramEditDialogTest, EffectDecidesTheSpeedsAndOptionsAreWrittenBack)
{
    auto dialog = openNew();
    add(picture(QStringLiteral("a.png")));
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list()->topLevelItem(0);
    // A new picture starts at five seconds with no effect, and without an effect the speed reads
    // N/A.
    EXPECT_EQ(RowTexts(*row), u"a.png|Image|5 seconds|0: No Effect|N/A");
    EXPECT_TRUE(box("durationCombo")->isEnabled());
    EXPECT_EQ(Texts(*box("speedCombo")), u"N/A");

    struct Step {
        const char* box;
        int index;
        const char* speeds;
        const char* row;
    };
    // Steps run in order, each from the state the one before left: effect 12 sets Normal, speed
    // index 2 gives Fast, effect 3 keeps Fast, duration index 14 is two minutes, effect 0 drops
    // the speed to N/A, and effect 12 again gives Normal, not the earlier Fast.
    const Step steps[] = {
        {"effectCombo", 12, "Slow|Normal|Fast",
            "a.png|Image|5 seconds|12: Bottom Left Corner of Coverage (straightline)|Normal"},
        {"speedCombo", 2, "Slow|Normal|Fast",
            "a.png|Image|5 seconds|12: Bottom Left Corner of Coverage (straightline)|Fast"},
        {"effectCombo", 3, "Slow|Normal|Fast", "a.png|Image|5 seconds|3: Right Unveil|Fast"},
        {"durationCombo", 14, "Slow|Normal|Fast", "a.png|Image|2 minutes|3: Right Unveil|Fast"},
        {"effectCombo", 0, "N/A", "a.png|Image|2 minutes|0: No Effect|N/A"},
        {"effectCombo", 12, "Slow|Normal|Fast",
            "a.png|Image|2 minutes|12: Bottom Left Corner of Coverage (straightline)|Normal"},
    };
    for (const Step& step : steps) {
        box(step.box)->setCurrentIndex(step.index);
        // The box name and index are printed so a failure names its step.
        EXPECT_EQ(Texts(*box("speedCombo")), QString::fromUtf8(step.speeds)) << step.box << step.index;
        EXPECT_EQ(RowTexts(*row), QString::fromUtf8(step.row)) << step.box << step.index;
    }

    // A video has no options to set.
    add(file(QStringLiteral("clip.mp4")), false);
    // A video row leaves the duration empty and shows N/A for both effect and speed.
    EXPECT_EQ(RowTexts(*list()->topLevelItem(1)), u"clip.mp4|Video||N/A|N/A");
    for (const char* name : {"durationCombo", "effectCombo", "speedCombo"})
        EXPECT_FALSE(box(name)->isEnabled()) << name;

    save(QStringLiteral("Promo"));
    // On refusal the last prompt's text is printed, telling why the save was not taken.
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << m_prompts.lastText().toStdString();
    const ProgramRecord stored = FindProgram(QStringLiteral("Promo"));
    ASSERT_EQ(stored.items.size(), 2u);
    EXPECT_EQ(stored.items[0].type, ItemPicture);
    // Two minutes are stored as 120000 milliseconds.
    EXPECT_EQ(stored.items[0].duration, 120000);
    EXPECT_EQ(stored.items[0].effect, 12);
    // The stored speed 2 is what the row last showed as Normal.
    EXPECT_EQ(stored.items[0].effectSpeed, 2);
    EXPECT_EQ(stored.items[1].type, ItemVideo);
    // The video is stored with duration 0 and effect 0.
    EXPECT_EQ(stored.items[1].duration, 0);
    EXPECT_EQ(stored.items[1].effect, 0);
    EXPECT_EQ(dialog->name(), u"Promo");
    EXPECT_EQ(dialog->width(), 348);
    EXPECT_EQ(dialog->height(), 1044);
    // The plain Save button leaves uploadRequested false.
    EXPECT_FALSE(dialog->uploadRequested());
}

// At the size the editor opens with, short values are never cut, the names take the room that is left and
// the columns fit the list without scrolling sideways.
TEST_F(ProgramEditDialogTest, ColumnsShowShortValuesWhole)
{
    auto dialog = openNew();
    add(picture(QStringLiteral("window poster.png")));
    add(picture(QStringLiteral("b.png")));
    select(1);
    box("effectCombo")->setCurrentIndex(12);
    box("durationCombo")->setCurrentIndex(14);
    add(file(QStringLiteral("clip.mp4")), false);
    // The widths are checked on the shown, exposed dialog at the size it opens with.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    QTreeWidget* items = list();
    const QFontMetrics metrics(items->font());
    // Item views keep the text this far from each side of its cell.
    const int margins = 2 * (items->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, items) + 1);
    // Row 1 holds effect 12, the longest effect name; that text alone is allowed to be cut.
    const QString longEffect = items->topLevelItem(1)->text(3);
    for (int row = 0; row < items->topLevelItemCount(); ++row) {
        for (int column = 0; column < 5; ++column) {
            const QString text = items->topLevelItem(row)->text(column);
            if (text == longEffect)
                continue;
            // Each cell needs its text's advance plus both margins; in the speed column that
            // covers Normal and N/A.
            EXPECT_GE(items->columnWidth(column), metrics.horizontalAdvance(text) + margins)
                << "\"" << text.toStdString() << "\" is cut";
        }
    }
    for (int column = 0; column < 5; ++column) {
        const QString title = items->headerItem()->text(column);
        EXPECT_GE(items->columnWidth(column), metrics.horizontalAdvance(title) + margins) << title.toStdString();
    }
    // The header's total length equals the viewport width: no spare room and no sideways
    // scrolling.
    EXPECT_EQ(items->header()->length(), items->viewport()->width());
    EXPECT_GT(items->columnWidth(3), items->columnWidth(4)) << "the effect names get more room than the speeds";
}

TEST_F(ProgramEditDialogTest, FilesAreCopiedAndTheProgramReopensAsStored)
{
    // Real JPEG data under an upper-case extension and a name with a space.
    const QString photo = picture(QStringLiteral("my photo.JPG"), Qt::blue, "JPG");
    const QString gif = picture(QStringLiteral("wave.gif"), Qt::green, "PNG"); // any bytes: the name decides
    {
        // This scope closes the dialog before the store is checked and the program reopened.
        auto dialog = openNew(1000, 1000);
        EXPECT_EQ(box("targetCombo")->currentText(), u"other");
        // With "other" chosen index i is size i + 1, so 499 and 299 give a 500 by 300 canvas.
        box("widthCombo")->setCurrentIndex(499);
        box("heightCombo")->setCurrentIndex(299);
        add(photo);
        add(gif);
        add(file(QStringLiteral("clip.mp4")), false);
        // Reordered: the clip plays first.
        select(2);
        // Two moves take the third row to the top, after which Move Up is disabled.
        child<QPushButton>("moveUpButton")->click();
        child<QPushButton>("moveUpButton")->click();
        EXPECT_FALSE(child<QPushButton>("moveUpButton")->isEnabled());
        // Surrounding spaces are trimmed from the stored name.
        save(QStringLiteral("  Spring Sale "));
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << m_prompts.lastText().toStdString();
        EXPECT_EQ(dialog->name(), u"Spring Sale");
        EXPECT_EQ(dialog->width(), 500);
        EXPECT_EQ(dialog->height(), 300);
    }
    const QString assets = ProgramAssetsFolder(QStringLiteral("Spring Sale"));
    // Copies land in the program's assets folder with the space turned into an underscore;
    // entryList sorts them by name.
    EXPECT_EQ(QDir(assets).entryList(QDir::Files).join(u'|'), u"clip.mp4|my_photo.JPG|wave.gif");
    ProgramRecord stored = FindProgram(QStringLiteral("Spring Sale"));
    EXPECT_EQ(stored.resolution, "500 x 300");
    ASSERT_EQ(stored.items.size(), 3u);
    // Stored paths are bare file names, in the order the list ended with.
    EXPECT_EQ(stored.items[0].path, u"clip.mp4");
    EXPECT_EQ(stored.items[1].path, u"my_photo.JPG");
    // Added through the Picture action, the .gif is stored as a picture.
    EXPECT_EQ(stored.items[2].type, ItemPicture);

    // Reopened: the stored canvas is kept, the ".gif" reads as a video, and the program saves under its own name.
    auto dialog = openStored(QStringLiteral("Spring Sale"));
    EXPECT_EQ(box("targetCombo")->currentText(), u"other");
    EXPECT_EQ(box("widthCombo")->currentText(), u"500");
    EXPECT_EQ(box("heightCombo")->currentText(), u"300");
    EXPECT_EQ(visibleFrames(), 6);
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(RowTexts(*list()->topLevelItem(1)), u"my_photo.JPG|Image|5 seconds|0: No Effect|N/A");
    // Column 5 holds the asset's full path inside the program's assets folder.
    EXPECT_EQ(list()->topLevelItem(1)->text(5), QDir(assets).filePath(QStringLiteral("my_photo.JPG")));
    EXPECT_EQ(list()->topLevelItem(2)->text(1), u"Video");
    EXPECT_TRUE(child<QPushButton>("saveButton")->isEnabled());
    // Without device mode Save and Upload stays hidden.
    EXPECT_FALSE(child<QPushButton>("saveUploadButton")->isVisibleTo(dialog.get()));
    // Saving unchanged under its own name is taken, not refused as a taken name, and replaces the
    // stored program, so one program remains.
    child<QPushButton>("saveButton")->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << m_prompts.lastText().toStdString();
    stored = FindProgram(QStringLiteral("Spring Sale"));
    ASSERT_EQ(stored.items.size(), 3u);
    // After reopening, the .gif is stored as a video with duration 0.
    EXPECT_EQ(stored.items[2].type, ItemVideo);
    EXPECT_EQ(stored.items[2].duration, 0);
    EXPECT_EQ(LoadPrograms().size(), 1u);
}

TEST_F(ProgramEditDialogTest, StoredTimesOutsideTheChoicesSurviveOtherChanges)
{
    const QString assets = ProgramAssetsFolder(QStringLiteral("Odd"));
    QDir().mkpath(assets);
    ProgramRecord record;
    record.name = "Odd";
    record.width = 348;
    record.height = 1044;
    ProgramItem item;
    item.path = QDir(assets).filePath(QStringLiteral("p.png"));
    // A 2 by 2 picture written straight into the assets folder, with its md5, so the record
    // matches its file.
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(item.path));
    item.md5 = Md5OfFile(item.path);
    item.type = ItemPicture;
    // 20000 ms, twenty seconds, a time the duration box does not offer as a choice.
    item.duration = 20000;
    record.items = {item};
    ASSERT_TRUE(SaveProgram(record));

    auto dialog = openStored(QStringLiteral("Odd"));
    select(0);
    // The box still shows the stored time by its text.
    EXPECT_EQ(box("durationCombo")->currentText(), u"20 seconds");
    box("effectCombo")->setCurrentIndex(5);
    EXPECT_EQ(RowTexts(*list()->topLevelItem(0)), u"p.png|Image|20 seconds|5: Bottom Unveil|Normal");
    child<QPushButton>("saveButton")->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Changing the effect and saving leaves the 20000 ms untouched.
    EXPECT_EQ(FindProgram(QStringLiteral("Odd")).items.at(0).duration, 20000);
}

TEST_F(ProgramEditDialogTest, RefusedNamesKeepTheDialogAndItsRows)
{
    {
        // A first program named Promo is saved so the second dialog can hit a taken name.
        auto first = openNew();
        add(picture(QStringLiteral("a.png")));
        save(QStringLiteral("Promo"));
        ASSERT_EQ(first->result(), QDialog::Accepted);
    }
    auto dialog = openNew();
    // Save stays disabled while the list has no rows.
    EXPECT_FALSE(child<QPushButton>("saveButton")->isEnabled());
    add(picture(QStringLiteral("b.png")));
    EXPECT_TRUE(child<QPushButton>("saveButton")->isEnabled());
    const std::pair<const char*, const char*> refusals[] = {
        {"   ", "Program Name cannot be empty."},
        {"Promo", "Program Name is already taken, please use a different name."},
        {"a/b", "Program Name cannot contain any of these characters: \\ / : * ? \" < > |"},
    };
    for (const auto& [name, message] : refusals) {
        // Cleared each round so the count below sees this save's prompts only.
        m_prompts.clear();
        save(QString::fromUtf8(name));
        // One OK message per refusal, with the dialog left open: its result stays Rejected and the
        // row is kept.
        ASSERT_EQ(m_prompts.shown().size(), 1u) << name;
        EXPECT_EQ(m_prompts.lastCaption(), u"Lumaslab");
        EXPECT_EQ(m_prompts.lastText(), QString::fromUtf8(message));
        EXPECT_TRUE(m_prompts.shown().back().buttons == UserPrompts::Buttons::Ok);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(list()->topLevelItemCount(), 1);
    }
    // The program under the taken name still holds its own picture, not b.png.
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).items.at(0).path, u"a.png");
    // "a/b" left no folder for "a" behind.
    EXPECT_FALSE(QDir(ProgramFolder(QStringLiteral("a"))).exists());

    // Removing the last row disables saving again.
    select(0);
    // Removing the only row empties the list, disables Save again and disables the option boxes.
    child<QPushButton>("removeButton")->click();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_FALSE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_FALSE(box("durationCombo")->isEnabled());
}

// Close, Escape and the window's own button keep the changes unless the user agrees to lose them; an
// unchanged program closes at once.
TEST_F(ProgramEditDialogTest, ClosingAsksBeforeChangesAreLost)
{
    {
        auto first = openNew();
        add(picture(QStringLiteral("a.png")));
        save(QStringLiteral("Promo"));
        ASSERT_EQ(first->result(), QDialog::Accepted);
    }
    // The index file's bytes before any close, to show that discarding writes nothing.
    const QByteArray stored = ReadFile(ProgramIndexPath());
    const std::pair<const char*, std::function<void(CProgramEditDlg&)>> ways[] = {
        {"Close", [this](CProgramEditDlg&) { child<QPushButton>("closeButton")->click(); }},
        {"Escape", [](CProgramEditDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"window", [](CProgramEditDlg& dialog) { dialog.close(); }},
    };
    for (const auto& [way, close] : ways) {
        // Names the close way in any failure of this round.
        SCOPED_TRACE(way);
        auto dialog = openStored(QStringLiteral("Promo"));
        // Shown so Escape reaches the dialog and isVisible tells whether it closed.
        dialog->show();
        select(0);
        box("effectCombo")->setCurrentIndex(3);
        m_prompts.clear();
        // Queued before the close, which asks while it runs; No keeps the dialog and the changed
        // effect.
        m_prompts.answerNext(UserPrompts::Answer::No);
        close(*dialog);
        ASSERT_EQ(m_prompts.shown().size(), 1u);
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Discard the changes to 'Promo'?"));
        EXPECT_EQ(m_prompts.shown().back().buttons, UserPrompts::Buttons::YesNo);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(RowTexts(*list()->topLevelItem(0)), u"a.png|Image|5 seconds|3: Right Unveil|Normal");
        // The same close again with Yes: the dialog hides, its result is Rejected and the index
        // stays as it was.
        m_prompts.answerNext(UserPrompts::Answer::Yes);
        close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(ReadFile(ProgramIndexPath()), stored);
    }

    // Nothing changed, or only looked at: no question.
    auto unchanged = openStored(QStringLiteral("Promo"));
    unchanged->show();
    // Selecting a row only looks, so closing asks nothing.
    select(0);
    m_prompts.clear();
    child<QPushButton>("closeButton")->click();
    EXPECT_TRUE(m_prompts.shown().empty());
    EXPECT_FALSE(unchanged->isVisible());

    // A new program with a picture added.
    auto added = openNew();
    added->show();
    add(picture(QStringLiteral("b.png")));
    m_prompts.clear();
    // No answer is queued here; the dialog is expected to stay open after the question.
    child<QPushButton>("closeButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Discard the new program?"));
    EXPECT_TRUE(added->isVisible());
}

TEST_F(ProgramEditDialogTest, SaveAndUploadOnlyForADisplay)
{
    // Device mode shows Save and Upload, disabled until the list has a row.
    auto dialog = openNew(348, 1044, true);
    QPushButton* upload = child<QPushButton>("saveUploadButton");
    EXPECT_TRUE(upload->isVisibleTo(dialog.get()));
    EXPECT_FALSE(upload->isEnabled());
    add(picture(QStringLiteral("a.png")));
    child<QLineEdit>("nameEdit")->setText(QStringLiteral("Shop"));
    // Upload saves under the typed name, accepts the dialog and sets uploadRequested.
    upload->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->uploadRequested());
    EXPECT_EQ(FindProgram(QStringLiteral("Shop")).items.size(), 1u);
}

TEST_F(ProgramEditDialogTest, VideoPreviewWaitsForItsPictureWithoutBlocking)
{
    const QString still = picture(QStringLiteral("still.png"), Qt::green);
    // Atomics because the thumbnail maker keeps running while the test's thread goes on, as the
    // timing check below shows.
    std::atomic<bool> release = false;
    std::atomic<int> runs = 0;
    // Declared after the captured locals, so it is destroyed before them.
    auto dialog = openNew();
    // As slow as ffmpeg can be: it answers only once the test lets it (or after 5 s).
    dialog->setThumbnailMaker([&](const QString& video, QString& thumbnail) {
        ++runs;
        for (int waited = 0; !release && waited < 5000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // bad.mp4 gets no thumbnail; good.mp4 gets the green still.
        if (!video.endsWith(u"good.mp4"))
            return false;
        thumbnail = still;
        return true;
    });
    QElapsedTimer adding;
    adding.start();
    add(file(QStringLiteral("bad.mp4")), false);
    add(file(QStringLiteral("good.mp4")), false);
    // Both adds return within a second although each thumbnail may wait up to five seconds.
    EXPECT_LT(adding.elapsed(), 1000) << "the window waited for the thumbnail";
    // Until a thumbnail arrives the preview shows the video placeholder with nothing loaded.
    EXPECT_TRUE(preview()->showsVideoPlaceholder());
    EXPECT_FALSE(preview()->isLoaded());
    // From here on the maker returns at once for every call.
    release = true;
    // The green still appears only once good.mp4's thumbnail arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview()->isLoaded(); }, 5000));
    EXPECT_FALSE(preview()->showsVideoPlaceholder());
    EXPECT_EQ(preview()->picture().pixelColor(0, 0), QColor(Qt::green));

    // No picture for the video: the placeholder stays; a picture after it is shown.
    const int before = runs;
    // Back to bad.mp4, whose thumbnail is asked for again.
    select(0);
    EXPECT_TRUE(preview()->showsVideoPlaceholder());
    // Waits for that new call, then 50 ms more so a late result would already have been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > before; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(preview()->showsVideoPlaceholder());
    EXPECT_FALSE(preview()->isLoaded());
    // A picture shows at once, without the placeholder.
    add(picture(QStringLiteral("red.png")));
    EXPECT_FALSE(preview()->showsVideoPlaceholder());
    EXPECT_EQ(preview()->picture().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ProgramEditDialogTest, VideoPreviewFromFfmpeg)
{
    // Skipped, not failed, where no ffmpeg executable is on the path.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
    const QString video = m_root.filePath(QStringLiteral("clip.mp4"));
    // One second of a generated 64 by 48 test pattern at 10 frames a second, encoded as MPEG-4,
    // overwriting any earlier file.
    ASSERT_EQ(RunProgram(ffmpeg,
                  {QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=64x48:rate=10"), QStringLiteral("-t"), QStringLiteral("1"),
                      QStringLiteral("-c:v"), QStringLiteral("mpeg4"), video}),
        0);
    // No maker is set, so the dialog's own thumbnail path runs on this file.
    auto dialog = openNew();
    add(video, false);
    EXPECT_TRUE(preview()->showsVideoPlaceholder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview()->isLoaded(); }, 20000));
    // The thumbnail keeps the video's 64 by 48 size.
    EXPECT_EQ(preview()->picture().size(), QSize(64, 48));
}

TEST(PictureCtrlTest, StretchedPicturePlaceholderAndFailures)
{
    QTemporaryDir folder(TestWorkFolder() + QStringLiteral("/picture-XXXXXX"));
    CPictureCtrl control;
    // A 2 by 1 picture drawn on 240 by 120 is stretched, left half red and right half blue, so
    // (10, 110) is red and (230, 10) blue.
    control.resize(240, 120);
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(1, 0, Qt::blue);
    const QString good = folder.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(image.save(good));
    ASSERT_TRUE(control.loadFile(good));
    QImage drawn = control.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(10, 110), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(230, 10), QColor(Qt::blue));

    // The placeholder paints a dark background with a light play sign in the middle.
    control.setVideoPlaceholder(true);
    drawn = control.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(2, 2), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(drawn.pixelColor(120, 60), QColor(0xdc, 0xdc, 0xdc)) << "the play sign";

    // A file that is read but not a picture: loaded, nothing drawn; one that cannot be read: empty.
    const QString junk = folder.filePath(QStringLiteral("junk.png"));
    ASSERT_TRUE(WriteFile(junk, QByteArray(5000, 'x')));
    // 5000 bytes of 'x' can be read, so loading succeeds, but the picture stays null.
    EXPECT_TRUE(control.loadFile(junk));
    EXPECT_TRUE(control.isLoaded());
    EXPECT_FALSE(control.showsVideoPlaceholder());
    EXPECT_TRUE(control.picture().isNull());
    // A missing file fails and leaves the control unloaded, dropping the junk load before it.
    EXPECT_FALSE(control.loadFile(folder.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(control.isLoaded());
}

} // namespace
