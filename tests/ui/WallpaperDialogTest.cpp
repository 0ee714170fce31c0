/*
 * Exercises COptionsDlg, which edits a one-picture wallpaper program named _CustomWallpaper_ and
 * an on/off switch kept in config.cfg next to it. Each test gets its own data folder through
 * XDG_DATA_HOME, makes small PNG files outside that folder, and answers file choosers with
 * ScriptedPrompts. Tests reopen the dialog after OK or Cancel to check what was stored: the copied
 * asset, the program record and the switch.
 */
#include "ScriptedPrompts.h"
#include "programs/COptionsDlg.h"
#include "programs/ProgramStore.h"
#include "shell/Log.h"

#include "DialogPicture.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// The dialog over a data folder of its own; pictures are made in a folder beside it.
class WallpaperDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        SetLogFilePath(path(QStringLiteral("test.log")).toStdString());
    }
    void TearDown() override { SetLogFilePath({}); }

    QString path(const QString& relative) const { return m_root.path() + u'/' + relative; }
    QString wallpaper(const QString& relative) const
    {
        // The store's folder for the wallpaper program; assets and config.cfg sit under it.
        return path(QStringLiteral("data/Lumaslab/Programs/_CustomWallpaper_/") + relative);
    }
    QString picture(const QString& name, Qt::GlobalColor colour)
    {
        QDir().mkpath(path(QStringLiteral("pictures")));
        // A small picture in one colour; its file is later compared byte for byte with the stored
        // copy.
        QImage image(8, 24, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(QStringLiteral("pictures/") + name);
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }
    std::unique_ptr<COptionsDlg> open()
    {
        // Clearing on each open means shown() counts only prompts from this dialog.
        m_prompts.clear();
        auto dialog = std::make_unique<COptionsDlg>(nullptr, m_prompts);
        dialog->show();
        return dialog;
    }
    template <typename T> static T* child(QDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    static void click(QDialog& dialog, const char* button) { child<QPushButton>(dialog, button)->click(); }
    static QTreeWidget& list(QDialog& dialog) { return *child<QTreeWidget>(dialog, "wallpaperList"); }
    static QStringList row(QDialog& dialog, int index)
    {
        const QTreeWidgetItem* item = list(dialog).topLevelItem(index);
        // Returns an empty list for a missing row, so comparisons fail instead of dereferencing
        // null.
        return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList();
    }
    // "+" with the chooser answering `file`.
    void add(QDialog& dialog, const QString& file)
    {
        // Queued before the click; the dialog's next chooser call takes it.
        m_prompts.chooseNext({file});
        click(dialog, "addButton");
    }
    // Lists file names in assets only, to check that removed pictures were deleted.
    QStringList storedFiles() const { return QDir(wallpaper(QStringLiteral("assets"))).entryList(QDir::Files); }

    QTemporaryDir m_root{TestWorkFolder() + QStringLiteral("/wallpaper-XXXXXX")};
    ScriptedPrompts m_prompts;
};

TEST_F(WallpaperDialogTest, FirstUseStoresTheChosenPictureAndTheSwitch)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Custom Wallpaper"));
    EXPECT_EQ(list(*dialog).topLevelItemCount(), 0);
    EXPECT_FALSE(child<QCheckBox>(*dialog, "uploadCheck")->isChecked());
    const QTreeWidgetItem* header = list(*dialog).headerItem();
    EXPECT_EQ(QStringList({header->text(0), header->text(1), header->text(2)}),
        QStringList({QStringLiteral("File Name"), QStringLiteral("Type"), QStringLiteral("Full Path")}));

    const QString chosen = picture(QStringLiteral("my wall.png"), Qt::red);
    add(*dialog, chosen);
    // A new row shows the original path as chosen.
    EXPECT_EQ(row(*dialog, 0), QStringList({QStringLiteral("my wall.png"), QStringLiteral("Image"), chosen}));
    child<QCheckBox>(*dialog, "uploadCheck")->setChecked(true);
    click(*dialog, "okButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    const ProgramRecord stored = FindProgram(QStringLiteral("_CustomWallpaper_"));
    EXPECT_EQ(stored.width, 348);
    EXPECT_EQ(stored.height, 1044);
    ASSERT_EQ(stored.items.size(), 1u);
    // The stored copy replaces the space with an underscore; type 2 and 5000 ms are what the
    // dialog stores for a picture in a 348x1044 program.
    EXPECT_EQ(stored.items[0].path, QStringLiteral("my_wall.png"));
    EXPECT_EQ(stored.items[0].type, 2);
    EXPECT_EQ(stored.items[0].duration, 5000);
    EXPECT_EQ(ReadFile(wallpaper(QStringLiteral("assets/my_wall.png"))), ReadFile(chosen));
    // The switch is stored as JSON, 1 when the box was checked.
    EXPECT_EQ(ReadFile(wallpaper(QStringLiteral("config.cfg"))), QByteArray("{\"enabled\":1}"));

    // Reopened: the stored copy, the switch on, and still only one picture.
    auto again = open();
    // Reopened rows show the native path of the stored copy, not the original file.
    EXPECT_EQ(row(*again, 0),
        QStringList({QStringLiteral("my_wall.png"), QStringLiteral("Image"),
            QDir::toNativeSeparators(wallpaper(QStringLiteral("assets/my_wall.png")))}));
    EXPECT_TRUE(child<QCheckBox>(*again, "uploadCheck")->isChecked());
    // With one row listed, the add button shows an info message and no chooser, so exactly one
    // prompt is recorded.
    click(*again, "addButton");
    ASSERT_EQ(m_prompts.shown().size(), 1u) << "no file chooser";
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Only one image can be added"));
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Info"));
    click(*again, "okButton");
    // OK without changes still leaves one file and one item.
    EXPECT_EQ(storedFiles(), QStringList({QStringLiteral("my_wall.png")}));
    EXPECT_EQ(FindProgram(QStringLiteral("_CustomWallpaper_")).items.size(), 1u);
}

TEST_F(WallpaperDialogTest, ReplacingOrRemovingThePictureLeavesOnlyWhatIsListed)
{
    auto first = open();
    add(*first, picture(QStringLiteral("old.png"), Qt::red));
    child<QCheckBox>(*first, "uploadCheck")->setChecked(true);
    click(*first, "okButton");

    auto replace = open();
    click(*replace, "removeButton"); // nothing selected: nothing happens
    EXPECT_EQ(list(*replace).topLevelItemCount(), 1);
    list(*replace).setCurrentItem(list(*replace).topLevelItem(0));
    click(*replace, "removeButton");
    add(*replace, picture(QStringLiteral("new.png"), Qt::blue));
    click(*replace, "okButton");
    // Replacing the row deletes the old asset, so only new.png remains.
    EXPECT_EQ(storedFiles(), QStringList({QStringLiteral("new.png")}));

    auto remove = open();
    list(*remove).setCurrentItem(list(*remove).topLevelItem(0));
    click(*remove, "removeButton");
    // Unchecking stores enabled 0, and the empty list removes every asset and item.
    child<QCheckBox>(*remove, "uploadCheck")->setChecked(false);
    click(*remove, "okButton");
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(FindProgram(QStringLiteral("_CustomWallpaper_")).items.empty());
    EXPECT_EQ(ReadFile(wallpaper(QStringLiteral("config.cfg"))), QByteArray("{\"enabled\":0}"));
}

TEST_F(WallpaperDialogTest, CancelAndRefusalsLeaveTheStoreAlone)
{
    auto first = open();
    add(*first, picture(QStringLiteral("kept.png"), Qt::red));
    click(*first, "okButton");
    // Snapshot of the program index to show later that the failed save left it alone.
    const QByteArray index = ReadFile(path(QStringLiteral("data/Lumaslab/Programs/defs.json")));

    // Cancel after changes.
    auto cancelled = open();
    list(*cancelled).setCurrentItem(list(*cancelled).topLevelItem(0));
    click(*cancelled, "removeButton");
    child<QCheckBox>(*cancelled, "uploadCheck")->setChecked(true);
    click(*cancelled, "cancelButton");
    EXPECT_EQ(cancelled->result(), QDialog::Rejected);
    EXPECT_EQ(storedFiles(), QStringList({QStringLiteral("kept.png")}));
    // Cancel drops both the removal and the checkbox; enabled stays 0 as first saved with the box
    // unchecked.
    EXPECT_EQ(ReadFile(wallpaper(QStringLiteral("config.cfg"))), QByteArray("{\"enabled\":0}"));

    // A chosen file that is no picture is not listed.
    auto notPicture = open();
    list(*notPicture).setCurrentItem(list(*notPicture).topLevelItem(0));
    click(*notPicture, "removeButton");
    // Named .png but not an image, so the dialog has to check the content, not the extension.
    QFile fake(path(QStringLiteral("pictures/fake.png")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();
    add(*notPicture, fake.fileName());
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("The selected file is not a picture."));
    EXPECT_EQ(list(*notPicture).topLevelItemCount(), 0);
    // Chooser cancelled: nothing added.
    m_prompts.chooseNext({});
    click(*notPicture, "addButton");
    EXPECT_EQ(list(*notPicture).topLevelItemCount(), 0);

    // The stored picture gone from the disk: saving says so and changes nothing; removing the row helps.
    QFile::remove(wallpaper(QStringLiteral("assets/kept.png")));
    auto missing = open();
    EXPECT_EQ(list(*missing).topLevelItemCount(), 1) << "the row stays";
    child<QCheckBox>(*missing, "uploadCheck")->setChecked(true);
    click(*missing, "okButton");
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("The custom wallpaper could not be saved. Check that the picture file can still be read, or "
                       "remove it from the list."));
    EXPECT_TRUE(missing->isVisible());
    // The failed save leaves defs.json and config.cfg as they were and keeps the dialog open.
    EXPECT_EQ(ReadFile(path(QStringLiteral("data/Lumaslab/Programs/defs.json"))), index);
    EXPECT_EQ(ReadFile(wallpaper(QStringLiteral("config.cfg"))), QByteArray("{\"enabled\":0}"));
    list(*missing).setCurrentItem(list(*missing).topLevelItem(0));
    click(*missing, "removeButton");
    // With the broken row removed, OK succeeds and stores an empty program.
    click(*missing, "okButton");
    EXPECT_EQ(missing->result(), QDialog::Accepted);
    EXPECT_TRUE(FindProgram(QStringLiteral("_CustomWallpaper_")).items.empty());
}

} // namespace

namespace {

TEST_F(WallpaperDialogTest, Screenshot)
{
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    // A picture is saved first so the reopened dialog shows a stored row, selected for the
    // picture.
    auto first = open();
    add(*first, picture(QStringLiteral("spring wall.png"), Qt::darkCyan));
    child<QCheckBox>(*first, "uploadCheck")->setChecked(true);
    click(*first, "okButton");
    auto dialog = open();
    list(*dialog).setCurrentItem(list(*dialog).topLevelItem(0));
    SaveDialogPicture(*dialog, "custom-wallpaper");
}

} // namespace
