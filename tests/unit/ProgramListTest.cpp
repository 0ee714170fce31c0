#include "programs/ProgramList.h"
#include "StoreTestFixture.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramStore.h"

namespace {

ProgramRecord Stored(const char* name, qint64 size = 0)
{
    return {name, 348, 1044, "348 x 1044", size, {}};
}

DeviceProgram OnDisplay(const char* name, const char* storage = "lan", bool reserved = false, int size = 2048)
{
    return {storage, name, {}, size, {}, false, reserved};
}

TEST(ProgramListTest, RowsHideSystemAndWallpaperPrograms)
{
    const std::vector<ProgramRecord> stored
        = {Stored("$SYS$"), Stored("$SYS$1"), Stored("$SYS"), Stored("_CustomWallpaper_"), Stored("A", 1500000)};
    const std::vector<ProgramListRow> rows = BuildProgramListRows(stored, nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, u"$SYS");
    EXPECT_EQ(rows[1].name, u"A");
    EXPECT_EQ(rows[1].resolution, u"348 x 1044");
    EXPECT_EQ(rows[1].sizeText, u"1,465 KB");
    EXPECT_FALSE(rows[1].onDevice);
}

TEST(ProgramListTest, DisplayProgramsJoinTheRows)
{
    const std::vector<DeviceProgram> onDisplay = {OnDisplay("A"), OnDisplay("B"), OnDisplay("C", "lan", true),
        OnDisplay("D", "usb"), OnDisplay("$SYS$"), OnDisplay("B")};
    const std::vector<ProgramListRow> rows = BuildProgramListRows({Stored("A"), Stored("Z")}, &onDisplay);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, u"A");
    EXPECT_TRUE(rows[0].onDevice);
    EXPECT_EQ(rows[1].name, u"Z");
    EXPECT_FALSE(rows[1].onDevice);
    EXPECT_EQ(rows[2].name, u"B");
    EXPECT_EQ(rows[2].resolution, u"unknown");
    EXPECT_EQ(rows[2].sizeText, u"2 KB");
    EXPECT_TRUE(rows[2].onDevice);
}

TEST(ProgramListTest, DefaultNameForAddNew)
{
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("Program 3"), QStringLiteral("program 7"), QStringLiteral("Programme")}, "Program 8"},
        {{}, "Program 1"},
        {{QStringLiteral("Program 12abc"), QStringLiteral("Promo 40")}, "Program 13"},
        {{QStringLiteral("PROGRAM  -4")}, "Program 1"},
        {{QStringLiteral("Program 99999999999999999999")}, "Program 2147483647"},
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ(DefaultNewProgramName(names).toStdString(), expected) << names.join(u',').toStdString();
}

TEST(ProgramListTest, ResolutionTextGivesTheEditorsSize)
{
    int width = -1;
    int height = -1;
    EXPECT_TRUE(ParseResolutionText(QStringLiteral("348 x 1044"), width, height));
    EXPECT_EQ(width, 348);
    EXPECT_EQ(height, 1044);
    EXPECT_FALSE(ParseResolutionText(QStringLiteral("unknown"), width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

class ProgramImportExportTest : public StoreTest { };

TEST_F(ProgramImportExportTest, ImportChecksAndTheirMessages)
{
    put(QStringLiteral("data/Lumaslab/Programs/Existing/Existing.vsn"), "{}");
    const char* const valid = R"({"Programs":{"Program":{"Pages":[{"Name":"x"}]}}})";
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    struct Case {
        const char* file;
        const char* content;
        ImportOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"a/NotJson.vsn", "<xml/>", ImportOutcome::NotProgramFile, "The selected file is not a program file."},
        {"a/Deep.vsn", deep.c_str(), ImportOutcome::NotProgramFile, "The selected file is not a program file."},
        {"b/NoPrograms.vsn", "{}", ImportOutcome::EmptyOrInvalid,
            "The selected program file is empty or in invalid format."},
        {"c/NoPages.vsn", R"({"Programs":{"Program":{"Pages":[]}}})", ImportOutcome::EmptyOrInvalid,
            "The selected program file is empty or in invalid format."},
        {"d/PagesObject.vsn", R"({"Programs":{"Program":{"Pages":{"Name":"x"}}}})", ImportOutcome::EmptyOrInvalid,
            "The selected program file is empty or in invalid format."},
        {"e/NoName.vsn", R"({"Programs":{"Program":{"Pages":[{}]}}})", ImportOutcome::NoPageName,
            "The selected program file is in invalid format."},
        {"f/EmptyName.vsn", R"({"Programs":{"Program":{"Pages":[{"Name":""}]}}})", ImportOutcome::NoPageName,
            "The selected program file is in invalid format."},
        {"g/Existing.vsn", valid, ImportOutcome::AlreadyExists, "The program with the same already exists."},
        {"h/Fine.vsn", valid, ImportOutcome::Imported, ""},
    };
    for (const Case& c : cases) {
        const QString file = put(QStringLiteral("import/") + QString::fromUtf8(c.file), c.content);
        const ImportResult result = CheckProgramFileForImport(file);
        EXPECT_EQ(result.outcome, c.outcome) << c.file;
        EXPECT_EQ(result.message.toStdString(), c.message) << c.file;
    }
    EXPECT_EQ(
        CheckProgramFileForImport(path(QStringLiteral("import/missing.vsn"))).outcome, ImportOutcome::NotProgramFile);
    EXPECT_FALSE(QFileInfo::exists(programsPath(QStringLiteral("defs.json")))) << "checks write nothing";
}

TEST_F(ProgramImportExportTest, ExportedFolderImportsAgain)
{
    const QString picture = put(QStringLiteral("pictures/a.jpg"), "abc");
    const QString video = put(QStringLiteral("pictures/b.mp4"), "video");
    EditorRow row = NewPictureRow(picture);
    row.durationText = QStringLiteral("10 seconds");
    ASSERT_EQ(SaveEditedProgram({QStringLiteral("Promo"), {}, 696, 1044, {row, NewVideoRow(video)}}).outcome,
        ProgramEditOutcome::Saved);

    const ExportResult exported = ExportProgram(QStringLiteral("Promo"), path(QStringLiteral("out")));
    ASSERT_TRUE(exported.exported);
    EXPECT_EQ(exported.target, path(QStringLiteral("out/Promo")));
    EXPECT_EQ(exported.message, QStringLiteral("Program \"Promo\" was sucessfully exported to ") + exported.target);
    EXPECT_EQ(Snapshot(exported.target).size(), 3u);
    EXPECT_EQ(ReadFile(path(QStringLiteral("out/Promo/assets/b.mp4"))), "video");
    EXPECT_FALSE(ExportProgram(QStringLiteral("Missing"), path(QStringLiteral("out"))).exported);

    ASSERT_TRUE(RemoveProgram(QStringLiteral("Promo")));
    const ImportResult imported = ImportProgramFile(path(QStringLiteral("out/Promo/Promo.vsn")));
    EXPECT_EQ(imported.outcome, ImportOutcome::Imported);
    EXPECT_EQ(imported.message, u"Program imported sucessfully!");
    const ProgramRecord record = FindProgram(QStringLiteral("Promo"));
    EXPECT_EQ(record.resolution, "696 x 1044");
    EXPECT_EQ(record.width, 696);
    EXPECT_EQ(record.size, 8);
    ASSERT_EQ(record.items.size(), 2u);
    EXPECT_EQ(record.items[0].path, u"a.jpg");
    EXPECT_EQ(record.items[0].type, ItemPicture);
    EXPECT_EQ(record.items[0].duration, 5000) << "display times do not travel with an export";
    EXPECT_EQ(record.items[1].type, ItemVideo);

    EXPECT_EQ(ImportProgramFile(path(QStringLiteral("out/Promo/Promo.vsn"))).outcome, ImportOutcome::AlreadyExists);
}

} // namespace
