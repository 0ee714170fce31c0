/*
 * Drives CUSBDriveSelectDlg end to end over temporary folders. The fixture points XDG_DATA_HOME at
 * a private data folder and stores a two-item program there with SaveEditedProgram. It hands the
 * dialog a drive-list callback that reads m_drives, so tests can add or remove drives after the
 * dialog is open. exportTo picks a drive, clicks OK and waits for the first prompt, because the
 * result comes back through the event loop. Tests then compare every file on the target folder
 * with the expected export, including the exact XML program file.
 */
#include "ScriptedPrompts.h"
#include "programs/CUSBDriveSelectDlg.h"
#include "programs/ProgramEditor.h"
#include "shell/Log.h"

#include "DialogPicture.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

namespace {

// Exact bytes expected in DMBConfig.cfg after an export; they replace whatever file of that name
// was on the drive. The layout test also checks their length.
constexpr char kConfig[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><DMBConfig><ProgramPosition>UFlash"
                           "</ProgramPosition></DMBConfig>";

// One stored program and two folders standing in for removable drives, each test with its own data folder.
class UsbExportDialogTest : public testing::Test {
protected:
    // XDG_DATA_HOME is set before any store call so the program store lands under this test's
    // root. E and F become the two listed drives, with the second member of each left default.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        SetLogFilePath(path(QStringLiteral("test.log")).toStdString());
        for (const char* drive : {"E", "F"}) {
            ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(drive))));
            m_drives.push_back({path(QString::fromLatin1(drive)), {}});
        }
    }
    // Clears the log path before m_root deletes the folder the log was written to.
    void TearDown() override { SetLogFilePath({}); }

    QString path(const QString& relative) const { return m_root.path() + u'/' + relative; }
    // Creates the parent folders first; a failed write is reported but does not stop the test.
    QString put(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(WriteFile(file, bytes));
        return file;
    }
    // The 348x1044 size and the two rows are what ExpectedProgramFile reproduces; a.jpg holds
    // "abc" and b.mp4 holds "video", the bytes later expected on the drive.
    void store(const QString& name)
    {
        const std::vector<EditorRow> rows = {NewPictureRow(put(QStringLiteral("pictures/a.jpg"), "abc")),
            NewVideoRow(put(QStringLiteral("pictures/b.mp4"), "video"))};
        ASSERT_EQ(SaveEditedProgram({name, {}, 348, 1044, rows}).outcome, ProgramEditOutcome::Saved);
    }
    std::unique_ptr<CUSBDriveSelectDlg> open(const QString& name)
    {
        // The lambda captures this, so each call reads the current m_drives; that is what lets
        // Refresh and the pulled-drive case see changes made after opening.
        auto dialog = std::make_unique<CUSBDriveSelectDlg>(nullptr, m_prompts, name, [this] { return m_drives; });
        dialog->show();
        return dialog;
    }
    template <typename T> static T* child(QDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    // OK on the drive at `index` (-1: none); true when the export came back with a message.
    bool exportTo(CUSBDriveSelectDlg& dialog, int index)
    {
        // Clearing the log first means the wait below reacts only to the message caused by this
        // click.
        m_prompts.clear();
        // Index -1 clears the selection, which exercises the refusal when no drive is chosen.
        child<QComboBox>(dialog, "driveCombo")->setCurrentIndex(index);
        child<QPushButton>(dialog, "okButton")->click();
        return WaitUntil([&] { return !m_prompts.shown().empty(); });
    }
    // Every file below the folder with its bytes.
    static std::map<QString, QByteArray> Files(const QString& folder)
    {
        std::map<QString, QByteArray> files;
        // Hidden files are included so nothing written is missed. Keys are paths relative to the
        // folder, so maps from different drives compare directly.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files[QDir(folder).relativeFilePath(file)] = ReadFile(file);
        }
        return files;
    }

    QTemporaryDir m_root{TestWorkFolder() + QStringLiteral("/usb-export-XXXXXX")};
    std::vector<RemovableDrive> m_drives;
    ScriptedPrompts m_prompts;
};

// The XML program file as the player reads it, for a program of the two items a.jpg and b.mp4.
QByteArray ExpectedProgramFile(const QByteArray& name, const QByteArray& folder)
{
    // The id is the hex MD5 of the program name and fills both Vsnmd5 and Program Id.
    const QByteArray id = QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Programs><BePacked>1</BePacked>"
                     "<FrameTime>60000</FrameTime><Vsnmd5>"
        + id + "</Vsnmd5><Program><Id>" + id
        + "</Id><Name>LED1</Name><Version>7536741</Version>"
          "<Information><Width>348</Width><Height>1044</Height></Information><Pages><Page>"
          "<AppointDuration>3600000</AppointDuration><LoopType>1</LoopType><BgColor>0xFF000000</BgColor>"
          "<Regions><Region><Name>File Window 1</Name><Layer>1</Layer><Rect><X>0</X><Y>0</Y>"
          "<Width>348</Width><Height>1044</Height><BorderWidth>0</BorderWidth><BorderColor>0xFFFFFF00</BorderColor>"
          "</Rect><Items>";
    // Per item: the number in its FileN name, its type code (2 for the picture, 3 for the video),
    // its file name and its MD5 value.
    const struct {
        const char* number;
        const char* type;
        const char* file;
        const char* md5;
    } items[] = {{"1", "2", "a.jpg", "900150983cd24fb0d6963f7d28e17f72"},
        {"2", "3", "b.mp4", "421b47ffd946ca083b65cd668c6b17e6"}};
    for (const auto& item : items) {
        // FilePath is relative, uses backslashes and is built from the folder argument, which need
        // not match the asset folder name on disk.
        xml += QByteArray("<Item><Name>File") + item.number + "</Name><Type>" + item.type
            + "</Type><Version>0x00000001</Version><BackColor>0xFF000000</BackColor><Alhpa>1.000000</Alhpa>"
              "<Duration>6000</Duration><BeGlaring>0</BeGlaring><IsNeedUpdate>0</IsNeedUpdate>"
              "<UpdateInterval>10000</UpdateInterval><MirrorOrHandstand>0</MirrorOrHandstand><PlayTimes>1</PlayTimes>"
              "<effect><IsStatic>0</IsStatic><StayType>0</StayType></effect><inEffect><Type>1</Type><Time>500</Time>"
              "<repeatX>1</repeatX><repeatY>1</repeatY><IsTran>0</IsTran></inEffect><outEffect><Type>1</Type>"
              "<Time>500</Time><repeatX>1</repeatX><repeatY>1</repeatY><IsTran>1</IsTran></outEffect>"
              "<FileSource><IsRelative>1</IsRelative><FilePath>.\\"
            + folder + ".files\\" + item.file + "</FilePath><MD5>" + item.md5
            + "</MD5></FileSource><ReserveAS>0</ReserveAS></Item>";
    }
    return xml + "</Items></Region></Regions></Page></Pages></Program></Programs>";
}

TEST_F(UsbExportDialogTest, OffersTheDrivesAndAsksForOneFirst)
{
    store(QStringLiteral("Promo"));
    auto dialog = open(QStringLiteral("Promo"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export to USB Drive"));
    EXPECT_EQ(child<QLabel>(*dialog, "programNameLabel")->text(), QStringLiteral("Promo"));
    auto* combo = child<QComboBox>(*dialog, "driveCombo");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), m_drives[0].root);
    // Nothing is preselected, so pressing OK straight away must be refused.
    EXPECT_EQ(combo->currentIndex(), -1);

    // The refusal keeps the dialog open and writes nothing to E.
    ASSERT_TRUE(exportTo(*dialog, -1));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Please select a target USB Drive"));
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Files(path(QStringLiteral("E"))).empty());

    // A drive plugged in later appears after "Refresh".
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("G"))));
    // Because the callback reads m_drives, adding G here is enough for Refresh to list it.
    m_drives.push_back({path(QStringLiteral("G")), {}});
    child<QPushButton>(*dialog, "refreshButton")->click();
    EXPECT_EQ(combo->count(), 3);
}

TEST_F(UsbExportDialogTest, WritesTheLayoutThePlayerReadsAndEndsWithOk)
{
    // The second pair covers a name with a space. On the drive its assets go to
    // "Spring%20Sale.files", while the FilePath inside the XML names "Spring+Sale.files", and the
    // .vsn file keeps the plain name.
    for (const auto& [name, folder] : {std::pair{"Promo", "Promo"}, std::pair{"Spring Sale", "Spring%20Sale"}}) {
        SCOPED_TRACE(name);
        const QString programName = QString::fromLatin1(name);
        store(programName);
        const QString drive = m_drives[1].root;
        // other.txt must survive the export, while the older DMBConfig.cfg must be overwritten
        // with kConfig.
        put(QStringLiteral("F/other.txt"), "left alone");
        put(QStringLiteral("F/DMBConfig.cfg"), "an older export");
        auto dialog = open(programName);
        ASSERT_TRUE(exportTo(*dialog, 1));
        EXPECT_EQ(m_prompts.lastText(),
            QStringLiteral("Program \"") + programName + QStringLiteral("\" was successfully exported to ") + drive);
        EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);

        const QString assets = QString::fromLatin1(folder) + QStringLiteral(".files/");
        const std::map<QString, QByteArray> expected = {{assets + QStringLiteral("a.jpg"), "abc"},
            {assets + QStringLiteral("b.mp4"), "video"}, {QStringLiteral("other.txt"), "left alone"},
            {programName + QStringLiteral(".vsn"),
                ExpectedProgramFile(QByteArray(name), QByteArray(name).replace(' ', '+'))},
            {QStringLiteral("DMBConfig.cfg"), kConfig}};
        // Comparing whole maps means any extra or missing file fails the test, not only wrong
        // bytes.
        EXPECT_EQ(Files(drive), expected);
        EXPECT_EQ(QByteArray(kConfig).size(), 102);
        // Emptying F between rounds keeps the first export out of the second comparison.
        QDir(drive).removeRecursively();
        QDir().mkpath(drive);
    }
}

TEST_F(UsbExportDialogTest, ShowsTheCopyUnderWayAndCannotBeClosedMeanwhile)
{
    store(QStringLiteral("Promo"));
    auto dialog = open(QStringLiteral("Promo"));
    child<QComboBox>(*dialog, "driveCombo")->setCurrentIndex(0);
    // No waiting after the click, so the busy state can be seen before the event loop delivers the
    // result.
    child<QPushButton>(*dialog, "okButton")->click();
    // The result comes back through the event loop, so until then the dialog is busy.
    EXPECT_TRUE(child<QWidget>(*dialog, "busyPanel")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*dialog, "okButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "cancelButton")->isEnabled());
    // A reject() during the copy is ignored; the dialog stays visible.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }));
    EXPECT_FALSE(child<QWidget>(*dialog, "busyPanel")->isVisible());
    // Once the success message is shown the dialog ends accepted, even though reject() was called
    // meanwhile.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(UsbExportDialogTest, AFailedExportSaysWhatFailedAndStaysOpen)
{
    store(QStringLiteral("Promo"));
    const QString drive = m_drives[0].root;
    const QString prefix = QStringLiteral("Program \"Promo\" could not be exported to ") + drive + QStringLiteral(": ");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        bool driveUntouched;
    };
    // driveUntouched marks failures caught before anything is written. The first two fail partway
    // through, so the drive may already hold some files.
    const Case cases[] = {
        {"a file where the assets folder goes", [&] { put(QStringLiteral("E/Promo.files"), "x"); },
            prefix + QStringLiteral("\"Promo.files\" could not be written."), false},
        {"a folder where the configuration goes", [&] { QDir().mkpath(path(QStringLiteral("E/DMBConfig.cfg/x"))); },
            prefix + QStringLiteral("\"DMBConfig.cfg\" could not be written."), false},
        {"an asset missing from the store",
            [&] { QFile::remove(path(QStringLiteral("data/Lumaslab/Programs/Promo/assets/b.mp4"))); },
            prefix + QStringLiteral("its file \"b.mp4\" is missing on this computer."), true},
        {"the drive pulled after it was listed",
            [&] {
                // Removing the folder and dropping it from m_drives both make the listed drive
                // vanish before OK; the message then names the drive rather than the program.
                QDir(drive).removeRecursively();
                m_drives.erase(m_drives.begin());
            },
            QStringLiteral("The USB drive ") + drive + QStringLiteral(" is no longer available."), true},
    };
    // Snapshot so each case starts with both drives, even after the last case erases one.
    const std::vector<RemovableDrive> drives = m_drives;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_drives = drives;
        auto dialog = open(QStringLiteral("Promo"));
        c.arrange();
        ASSERT_TRUE(exportTo(*dialog, 0));
        EXPECT_EQ(m_prompts.shown().size(), 1u);
        EXPECT_EQ(m_prompts.lastText(), c.message);
        // Every failure is one warning, with no second prompt.
        EXPECT_EQ(m_prompts.shown().back().icon, UserPrompts::Icon::Warning);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        if (c.driveUntouched) {
            EXPECT_TRUE(Files(path(QStringLiteral("E"))).empty());
        }
        // Restore the drive folder and the stored b.mp4 so the next case starts from the same
        // state.
        QDir(drive).removeRecursively();
        QDir().mkpath(drive);
        put(QStringLiteral("data/Lumaslab/Programs/Promo/assets/b.mp4"), "video");
    }
}

} // namespace

namespace {

TEST_F(UsbExportDialogTest, Screenshot)
{
    // Skipped unless a picture folder is configured.
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    // These roots need not exist and the program is never stored, since no export runs; only the
    // dialog's look is captured.
    m_drives = {{QStringLiteral("/media/user/SALES"), {}}, {QStringLiteral("/media/user/USB STICK"), {}}};
    auto dialog = open(QStringLiteral("Spring Sale"));
    child<QComboBox>(*dialog, "driveCombo")->setCurrentIndex(0);
    SaveDialogPicture(*dialog, "usb-export");
}

} // namespace
