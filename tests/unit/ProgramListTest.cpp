/*
 * Checks the program list and the import and export paths. BuildProgramListRows merges stored
 * records with what a display reports, and DefaultNewProgramName and ParseResolutionText supply
 * the editor's defaults. The StoreTest cases run CheckProgramFileForImport, ImportProgramFile,
 * ExportProgram and RemoveProgram on real files. The last test does a full round trip: editor rows
 * are saved, exported, deleted and re-imported, then compared field by field as store records and
 * as editor rows.
 */
#include "programs/ProgramList.h"
#include "StoreTestFixture.h"
#include "programs/DisplayTime.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramStore.h"
#include "programs/TransitionTables.h"

namespace {

ProgramRecord Stored(const char* name, qint64 size = 0)
{
    // Only the name, the 348×1044 size, the resolution text and the byte size are set; items stay
    // empty.
    return {name, 348, 1044, "348 x 1044", size, {}};
}

DeviceProgram OnDisplay(const char* name, const char* storage = "lan", bool reserved = false, int size = 2048)
{
    // Only storage, name, size and the reserved flag are given; the other members take the listed
    // empties.
    return {storage, name, {}, size, {}, false, reserved};
}

// "$SYS$", "$SYS$1" and "_CustomWallpaper_" are hidden, but "$SYS" is listed, so the match is not
// a bare "$SYS" prefix. 1500000 bytes / 1024 ≈ 1464.8, shown as "1,465 KB": rounded, with a
// thousands separator. A null device list leaves every row off the device.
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

// A stored program the display also reports is marked onDevice. A program only on the display
// ("B") is appended after the stored rows, once despite appearing twice, with resolution "unknown"
// and 2048 bytes shown as "2 KB". Reserved "C", "D" on usb storage and "$SYS$" add no row.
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
    // The result is one more than the largest number after "Program ", compared without case:
    // "program 7" gives 8. "Programme" is ignored and "12abc" counts as 12. A doubled space or a
    // negative number gives no match, and an overflowing number saturates at 2147483647 instead of
    // wrapping.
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
    // Starting from -1 shows that a failed parse still writes 0 to both outputs.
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

// The checks run in order: text that does not parse, including 5000-deep nesting which is refused
// rather than crashing, is NotProgramFile. Missing Programs, no pages, or Pages not being an array
// is EmptyOrInvalid. A first page without a non-empty Name is NoPageName, and a name already
// stored is AlreadyExists. Only Imported has an empty message.
TEST_F(ProgramImportExportTest, ImportChecksAndTheirMessages)
{
    // No index is written here, so the AlreadyExists case for "g/Existing.vsn" has to be found
    // from this stored program file. The name comes from the imported file, since that page's Name
    // is "x".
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
            "The selected program file is empty or in an invalid format."},
        {"c/NoPages.vsn", R"({"Programs":{"Program":{"Pages":[]}}})", ImportOutcome::EmptyOrInvalid,
            "The selected program file is empty or in an invalid format."},
        {"d/PagesObject.vsn", R"({"Programs":{"Program":{"Pages":{"Name":"x"}}}})", ImportOutcome::EmptyOrInvalid,
            "The selected program file is empty or in an invalid format."},
        {"e/NoName.vsn", R"({"Programs":{"Program":{"Pages":[{}]}}})", ImportOutcome::NoPageName,
            "The selected program file is in an invalid format."},
        {"f/EmptyName.vsn", R"({"Programs":{"Program":{"Pages":[{"Name":""}]}}})", ImportOutcome::NoPageName,
            "The selected program file is in an invalid format."},
        {"g/Existing.vsn", valid, ImportOutcome::AlreadyExists, "A program with the same name already exists."},
        {"h/Fine.vsn", valid, ImportOutcome::Imported, ""},
    };
    for (const Case& c : cases) {
        const QString file = put(QStringLiteral("import/") + QString::fromUtf8(c.file), c.content);
        const ImportResult result = CheckProgramFileForImport(file);
        EXPECT_EQ(result.outcome, c.outcome) << c.file;
        EXPECT_EQ(result.message.toStdString(), c.message) << c.file;
    }
    // A path that does not exist is reported the same way as a file that does not parse.
    EXPECT_EQ(
        CheckProgramFileForImport(path(QStringLiteral("import/missing.vsn"))).outcome, ImportOutcome::NotProgramFile);
    EXPECT_FALSE(QFileInfo::exists(programsPath(QStringLiteral("defs.json")))) << "checks write nothing";
}

// Export, delete, import: the store holds what it held, item by item, for every effect and speed the editor
// offers, so the editor shows it and the display plays it as before.
TEST_F(ProgramImportExportTest, ExportedFolderImportsAgainItemByItem)
{
    const QString picture = put(QStringLiteral("pictures/a.jpg"), "abc");
    const QString other = put(QStringLiteral("pictures/b.png"), "def");
    std::vector<EditorRow> rows;
    // One row per effect. The duration cycles through kDisplayTimeChoices and the speed cycles
    // through that effect's own speed choices, so the round trip covers every effect and a spread
    // of times and speeds.
    for (int effect = 0; effect < kEffectCount; ++effect) {
        EditorRow row = NewPictureRow(effect % 2 == 0 ? picture : other);
        const size_t time = static_cast<size_t>(effect) % kDisplayTimeChoices.size();
        row.durationText = DisplayTimeText(kDisplayTimeChoices[time]);
        row.effectText = EffectName(effect);
        row.speedText = SpeedChoicesForEffect(row.effectText)[effect % SpeedChoicesForEffect(row.effectText).size()];
        rows.push_back(row);
    }
    // A video row is added so the round trip also covers a non-picture item.
    rows.push_back(NewVideoRow(put(QStringLiteral("pictures/c.mp4"), "video")));
    ASSERT_EQ(SaveEditedProgram({QStringLiteral("Promo"), {}, 696, 1044, rows}).outcome, ProgramEditOutcome::Saved);
    const ProgramRecord before = FindProgram(QStringLiteral("Promo"));
    const std::vector<EditorRow> editorBefore = RowsForStoredProgram(QStringLiteral("Promo"));

    // The export goes into a new folder named after the program, and the success message quotes
    // that folder.
    const ExportResult exported = ExportProgram(QStringLiteral("Promo"), path(QStringLiteral("out")));
    ASSERT_TRUE(exported.exported);
    EXPECT_EQ(exported.target, path(QStringLiteral("out/Promo")));
    EXPECT_EQ(exported.message, QStringLiteral("Program \"Promo\" was successfully exported to ") + exported.target);
    // The exported folder holds four entries; its video copy must carry the original bytes.
    EXPECT_EQ(Snapshot(exported.target).size(), 4u);
    EXPECT_EQ(ReadFile(path(QStringLiteral("out/Promo/assets/c.mp4"))), "video");
    EXPECT_FALSE(ExportProgram(QStringLiteral("Missing"), path(QStringLiteral("out"))).exported);

    // The program is removed first, so the import that follows is not refused as AlreadyExists.
    ASSERT_TRUE(RemoveProgram(QStringLiteral("Promo")));
    const ImportResult imported = ImportProgramFile(path(QStringLiteral("out/Promo/Promo.vsn")));
    EXPECT_EQ(imported.outcome, ImportOutcome::Imported);
    EXPECT_EQ(imported.message, u"Program imported successfully!");
    // The resolution text is rebuilt from width and height, and each item's effect and speed must
    // come back from the program file's inEffect Type and Time, not from the deleted index.
    const ProgramRecord after = FindProgram(QStringLiteral("Promo"));
    EXPECT_EQ(after.resolution, "696 x 1044");
    EXPECT_EQ(after.width, 696);
    EXPECT_EQ(after.height, 1044);
    EXPECT_EQ(after.size, before.size);
    ASSERT_EQ(after.items.size(), before.items.size());
    for (size_t i = 0; i < before.items.size(); ++i) {
        const ProgramItem& was = before.items[i];
        const ProgramItem& is = after.items[i];
        SCOPED_TRACE("item " + std::to_string(i) + ", effect " + std::to_string(was.effect));
        EXPECT_EQ(is.path, was.path);
        EXPECT_EQ(is.md5, was.md5);
        EXPECT_EQ(is.type, was.type);
        EXPECT_EQ(is.duration, was.duration);
        EXPECT_EQ(is.effect, was.effect);
        EXPECT_EQ(is.effectSpeed, was.effectSpeed);
    }
    const std::vector<EditorRow> editorAfter = RowsForStoredProgram(QStringLiteral("Promo"));
    ASSERT_EQ(editorAfter.size(), editorBefore.size());
    // The editor rows must also show the same text, which proves the speed read back maps to the
    // same choice in SpeedChoicesForEffect.
    for (size_t i = 0; i < editorBefore.size(); ++i) {
        EXPECT_EQ(editorAfter[i].durationText, editorBefore[i].durationText) << i;
        EXPECT_EQ(editorAfter[i].effectText, editorBefore[i].effectText) << i;
        EXPECT_EQ(editorAfter[i].speedText, editorBefore[i].speedText) << i;
    }
    // The stored program file is a byte copy of the one that was imported.
    EXPECT_EQ(
        ReadFile(ProgramFilePath(QStringLiteral("Promo"))), ReadFile(path(QStringLiteral("out/Promo/Promo.vsn"))));

    // Importing the same file again is refused because "Promo" now exists.
    EXPECT_EQ(ImportProgramFile(path(QStringLiteral("out/Promo/Promo.vsn"))).outcome, ImportOutcome::AlreadyExists);
}

} // namespace
