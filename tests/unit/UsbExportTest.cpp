/*
 * Tests ExportProgramToUsb, which writes a stored program onto a drive folder. A program with one
 * picture and one video is saved through SaveEditedProgram. The export then has to produce
 * NAME.vsn, a NAME.files folder holding the assets, and DMBConfig.cfg, and leave other files
 * alone. The tests also cover re-export, how spaces in the name are written, and the outcomes when
 * there is no drive, no mount folder or no stored program.
 */
#include "programs/UsbExport.h"
#include "StoreTestFixture.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramStore.h"

namespace {

class UsbExportTest : public StoreTest {
protected:
    void store(const QString& name)
    {
        const std::vector<EditorRow> rows = {NewPictureRow(put(QStringLiteral("pictures/a.jpg"), "abc")),
            NewVideoRow(put(QStringLiteral("pictures/b.mp4"), "video"))};
        ASSERT_EQ(SaveEditedProgram({name, {}, 348, 1044, rows}).outcome, ProgramEditOutcome::Saved);
    }
    // A folder under the test root used as the drive's root.
    QString drive() const { return path(QStringLiteral("E")); }
};

TEST_F(UsbExportTest, LayoutOnTheDrive)
{
    store(QStringLiteral("Promo"));
    put(QStringLiteral("E/other.txt"), "left alone");
    const UsbExportResult result = ExportProgramToUsb(QStringLiteral("Promo"), drive());
    EXPECT_EQ(result.outcome, UsbExportOutcome::Exported);
    EXPECT_EQ(result.message, QStringLiteral("Program \"Promo\" was successfully exported to ") + drive());

    const auto files = Snapshot(drive());
    // Five files: the two assets, the .vsn, the config, and the other.txt that was already there.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files.at(QStringLiteral("Promo.files/a.jpg")), "abc");
    EXPECT_EQ(files.at(QStringLiteral("Promo.files/b.mp4")), "video");
    EXPECT_EQ(files.at(QStringLiteral("other.txt")), "left alone");
    const QByteArray vsn = files.at(QStringLiteral("Promo.vsn"));
    // Asset paths in the .vsn are relative to the drive and use backslashes.
    EXPECT_TRUE(vsn.contains("<FilePath>.\\Promo.files\\a.jpg</FilePath>"));
    EXPECT_TRUE(vsn.contains("<FilePath>.\\Promo.files\\b.mp4</FilePath>"));
    EXPECT_TRUE(vsn.endsWith("</Programs>")) << "no line end";
    const QByteArray config = files.at(QStringLiteral("DMBConfig.cfg"));
    EXPECT_EQ(config,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><DMBConfig><ProgramPosition>UFlash</ProgramPosition>"
        "</DMBConfig>");
    EXPECT_EQ(config.size(), 102);

    // A second export replaces the first one's files.
    put(QStringLiteral("data/Lumaslab/Programs/Promo/assets/a.jpg"), "changed");
    ExportProgramToUsb(QStringLiteral("Promo"), drive());
    EXPECT_EQ(ReadFile(path(QStringLiteral("E/Promo.files/a.jpg"))), "changed");
    EXPECT_TRUE(ReadFile(path(QStringLiteral("E/Promo.vsn"))).contains("<MD5>8977dfac2f8e04cb96e66882235f5aba</MD5>"))
        << "digests are taken afresh";
}

TEST_F(UsbExportTest, SpacesBecomePercentTwentyInTheFolderAndPlusInThePaths)
{
    store(QStringLiteral("Spring Sale"));
    QDir().mkpath(drive());
    ASSERT_EQ(ExportProgramToUsb(QStringLiteral("Spring Sale"), drive()).outcome, UsbExportOutcome::Exported);
    // The folder on the drive encodes a space as %20.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("E/Spring%20Sale.files/a.jpg"))).isFile());
    // The .vsn file keeps the space in its own name, while paths inside it use +.
    EXPECT_TRUE(ReadFile(path(QStringLiteral("E/Spring Sale.vsn"))).contains("<FilePath>.\\Spring+Sale.files\\a.jpg"));
}

TEST_F(UsbExportTest, NothingIsWrittenWithoutADriveOrAStoredProgram)
{
    const UsbExportResult noDrive = ExportProgramToUsb(QStringLiteral("Promo"), {});
    EXPECT_EQ(noDrive.outcome, UsbExportOutcome::NoDrive);
    EXPECT_EQ(noDrive.message, u"Please select a target USB Drive");
    // A drive pulled after it was chosen may leave no mount folder: nothing is made in its place.
    store(QStringLiteral("Promo"));
    // With the drive folder absent the export fails and does not create the folder.
    EXPECT_EQ(ExportProgramToUsb(QStringLiteral("Promo"), drive()).outcome, UsbExportOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(drive()));
    QDir().mkpath(drive());
    // An unknown program gives NotStored and writes nothing, so the drive folder stays empty.
    EXPECT_EQ(ExportProgramToUsb(QStringLiteral("Other"), drive()).outcome, UsbExportOutcome::NotStored);
    EXPECT_TRUE(Snapshot(drive()).empty());
}

} // namespace
