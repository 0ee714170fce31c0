/*
 * Checks the program store: a defs.json index in the programs folder, plus one folder per program
 * holding its .vsn file and an assets folder. LoadPrograms reads the index, fills missing members
 * with defaults, and moves the whole programs folder aside when the version or the syntax is bad.
 * SaveProgram copies assets in, deletes assets no longer listed, records the total size, and
 * refuses items or names that would reach outside the program's folder. Many tests take a Snapshot
 * of the data tree before a refused call and compare it afterwards to show nothing changed.
 */
#include "programs/ProgramStore.h"
#include "StoreTestFixture.h"
#include "programs/ProgramFiles.h"
#include "programs/ProgramList.h"
#include "programs/UsbExport.h"

#include <QFile>

namespace {

// The exact index after one save: keys are sorted, size is written as a string, items hold bare
// file names, version is "2.0", and the text ends with a newline.
constexpr char kPromoIndex[] = R"({"data":[{"height":1044,"items":[{"duration":5000,"effect":0,"effectSpeed":0,)"
                               R"("md5":"900150983cd24fb0d6963f7d28e17f72","path":"a.jpg","type":2}],"name":"Promo",)"
                               R"("resolution":"348 x 1044","size":"20480","width":348}],"version":"2.0"})"
                               "\n";

class ProgramStoreTest : public StoreTest {
protected:
    // A program with one picture of the given size, saved the way the editor does it.
    ProgramRecord savedProgram(const char* name, qint64 bytes = 10, const char* file = "a.jpg")
    {
        ProgramRecord record;
        record.name = name;
        record.width = 348;
        record.height = 1044;
        // The asset is written straight into the program's own assets folder, so the save finds it
        // in place, and the fixed md5 text is stored as given.
        const QString asset = put(
            QStringLiteral("data/Lumaslab/Programs/%1/assets/%2").arg(QString::fromUtf8(name), QString::fromUtf8(file)),
            QByteArray(bytes, 'x'));
        record.items.push_back({asset, "900150983cd24fb0d6963f7d28e17f72", 5000, 0, 0, ItemPicture});
        // EXPECT rather than ASSERT, so the helper still returns the record when the save fails.
        EXPECT_TRUE(SaveProgram(record));
        return record;
    }

    std::vector<std::string> storedNames()
    {
        // Names come back in index order, which the in-place replacement test depends on.
        std::vector<std::string> names;
        for (const ProgramRecord& record : LoadPrograms())
            names.push_back(record.name);
        return names;
    }

    QString index() const { return programsPath(QStringLiteral("defs.json")); }
};

TEST_F(ProgramStoreTest, FirstSaveWritesTheOneProgramIndex)
{
    EXPECT_TRUE(LoadPrograms().empty());
    // 20480 asset bytes become the index size "20480".
    savedProgram("Promo", 20480);
    EXPECT_EQ(ReadFile(index()).toStdString(), kPromoIndex);
    EXPECT_TRUE(QFileInfo(programsPath(QStringLiteral("Promo/Promo.vsn"))).size() > 0);

    const std::vector<ProgramRecord> records = LoadPrograms();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].resolution, "348 x 1044");
    EXPECT_EQ(records[0].size, 20480);
    ASSERT_EQ(records[0].items.size(), 1u);
    // The item was saved with a full path but reads back as its bare file name.
    EXPECT_EQ(records[0].items[0].path, u"a.jpg");
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).width, 348);
    // "promo" does not find "Promo": names compare case-sensitively.
    EXPECT_TRUE(FindProgram(QStringLiteral("promo")).name.empty()) << "names compare case-sensitively";
}

TEST_F(ProgramStoreTest, VersionRule)
{
    // Only a string version with major number 2 is readable: "2.0" and "2.1" load. "1.0", a
    // missing version, "10.0", the number 2.1 and a non-object root are all refused.
    const std::pair<const char*, bool> cases[] = {
        {R"({"version":"1.0","data":[{"name":"Old"}]})", false},
        {R"({"data":[{"name":"Old"}]})", false},
        {R"({"version":"10.0","data":[{"name":"Old"}]})", false},
        {R"({"version":2.1,"data":[{"name":"Old"}]})", false},
        {R"(["version","2.0"])", false},
        {R"({"version":"2.0","data":[{"name":"Old"}]})", true},
        {R"({"version":"2.1","data":[{"name":"Old"}]})", true},
    };
    for (const auto& [text, readable] : cases) {
        put(QStringLiteral("data/Lumaslab/Programs/defs.json"), text);
        put(QStringLiteral("data/Lumaslab/Programs/Old/assets/keep.jpg"), "picture");
        const std::vector<ProgramRecord> records = LoadPrograms();
        const QStringList aside
            = EntriesStartingWith(path(QStringLiteral("data/Lumaslab")), QStringLiteral("Programs.corrupt-"));
        if (readable) {
            ASSERT_EQ(records.size(), 1u) << text;
            EXPECT_EQ(records[0].name, "Old");
            EXPECT_TRUE(aside.isEmpty()) << text;
        } else {
            // On refusal the whole programs folder is renamed to a "Programs.corrupt-" sibling
            // with every file intact, including the index text and the assets, and an Err line is
            // logged.
            EXPECT_TRUE(records.empty()) << text;
            EXPECT_FALSE(QFileInfo::exists(programs())) << text;
            ASSERT_EQ(aside.size(), 1) << text;
            const QString moved = path(QStringLiteral("data/Lumaslab/") + aside[0]);
            EXPECT_EQ(ReadFile(moved + QStringLiteral("/Old/assets/keep.jpg")), "picture") << text;
            EXPECT_EQ(ReadFile(moved + QStringLiteral("/defs.json")), text);
            EXPECT_TRUE(logText().contains(
                "<Err> : Program version does not compatible, will be deleted so it can be rebuilt.\n"));
            QDir(moved).removeRecursively();
        }
        // Both the moved folder and the store are cleared, so each case starts from an empty tree.
        QDir(programs()).removeRecursively();
    }
}

TEST_F(ProgramStoreTest, UnparsableIndexIsMovedAsideWithTheErrRecord)
{
    // Cut short, and nested deeper than any reader goes (refused, never thrown).
    const QByteArray texts[] = {"{\"version\":\"2.0\",\"data\":[",
        "{\"version\":\"2.0\",\"data\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"};
    for (const QByteArray& text : texts) {
        savedProgram("Promo");
        put(QStringLiteral("data/Lumaslab/Programs/defs.json"), text);
        // The snapshot is taken before loading so the moved-aside copy can be compared file for
        // file.
        const auto before = Snapshot(programs());

        EXPECT_TRUE(LoadPrograms().empty());
        EXPECT_FALSE(QFileInfo::exists(programs()));
        const QStringList aside
            = EntriesStartingWith(path(QStringLiteral("data/Lumaslab")), QStringLiteral("Programs.corrupt-"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Snapshot(path(QStringLiteral("data/Lumaslab/") + aside[0])), before) << "every file kept as it was";
        // A parse failure logs a different message from the version mismatch.
        EXPECT_TRUE(logText().contains("<Err> : Program files corrupted, will be deleted so it can be rebuilt.\n"));
        QDir(path(QStringLiteral("data/Lumaslab/") + aside[0])).removeRecursively();
    }
}

// A save that meets an unparsable index moves only defs.json aside, as "defs.json.corrupt-…",
// inside the folder. Promo's assets stay on disk, but the new index lists only "Next", the program
// just saved.
TEST_F(ProgramStoreTest, ChangesToAnUnparsableIndexMoveOnlyTheIndexAside)
{
    savedProgram("Promo");
    put(QStringLiteral("data/Lumaslab/Programs/defs.json"), "garbage");
    savedProgram("Next");

    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/a.jpg"))), QByteArray(10, 'x'));
    const QStringList aside = EntriesStartingWith(programs(), QStringLiteral("defs.json.corrupt-"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile(programsPath(aside[0])), "garbage");
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Next"});
}

TEST_F(ProgramStoreTest, SavingAnExistingNameReplacesItsEntryInPlace)
{
    savedProgram("A");
    savedProgram("B");
    savedProgram("C");
    // Saving "B" again keeps the order A, B, C rather than moving B to the end, and updates its
    // size to 4096.
    savedProgram("B", 4096);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(FindProgram(QStringLiteral("B")).size, 4096);
}

TEST_F(ProgramStoreTest, AssetsNoLongerUsedAreDeleted)
{
    ProgramRecord record = savedProgram("Promo");
    const QString second = put(QStringLiteral("data/Lumaslab/Programs/Promo/assets/b.jpg"), "bb");
    put(QStringLiteral("data/Lumaslab/Programs/Promo/assets/sub/keep.txt"), "sub-folders are not touched");
    record.items.push_back({second, "0cc175b9c0f1b6a831c399e269772661", 5000, 0, 0, ItemPicture});
    ASSERT_TRUE(SaveProgram(record));
    // The size is the sum of the listed assets: 10 + 2 = 12 bytes.
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).size, 12);

    // Dropping the first item deletes a.jpg from assets on the next save; files in sub-folders are
    // left alone.
    record.items.erase(record.items.begin());
    ASSERT_TRUE(SaveProgram(record));
    EXPECT_FALSE(QFileInfo::exists(programsPath(QStringLiteral("Promo/assets/a.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(programsPath(QStringLiteral("Promo/assets/sub/keep.txt"))));
}

TEST_F(ProgramStoreTest, ItemsFromOutsideOrFromTheIndexKeepTheirCopies)
{
    // One item named by its original file elsewhere, one by the bare file name the index holds.
    const QString outside = put(QStringLiteral("pictures/photo.png"), "outside");
    savedProgram("Promo");
    ProgramRecord record = FindProgram(QStringLiteral("Promo"));
    record.items.push_back({outside, "d41d8cd98f00b204e9800998ecf8427e", 5000, 0, 0, ItemPicture});
    ASSERT_TRUE(SaveProgram(record));
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/photo.png"))), "outside");
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/a.jpg"))), QByteArray(10, 'x'));
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).size, 17);
}

TEST_F(ProgramStoreTest, SizesBeyondTwoGibibytesKeepAllTheirDigits)
{
    ProgramRecord record;
    record.name = "Big";
    const QString asset = put(QStringLiteral("data/Lumaslab/Programs/Big/assets/big.mp4"), {});
    QFile file(asset);
    // 3000000000 exceeds a 32-bit int, so both the index text and the qint64 read back must keep
    // every digit.
    ASSERT_TRUE(file.resize(3000000000LL)); // sparse: nothing is really written
    record.items.push_back({asset, "0123456789abcdef0123456789abcdef", 0, 0, 0, ItemVideo});
    ASSERT_TRUE(SaveProgram(record));
    EXPECT_TRUE(ReadFile(index()).contains(R"("size":"3000000000")"));
    EXPECT_EQ(FindProgram(QStringLiteral("Big")).size, 3000000000LL);
}

TEST_F(ProgramStoreTest, RemovingTheLastProgramLeavesOnlyTheVersion)
{
    savedProgram("A");
    savedProgram("B");
    // Removing deletes the program's folder as well as its index entry.
    ASSERT_TRUE(RemoveProgram(QStringLiteral("A")));
    EXPECT_FALSE(QFileInfo::exists(programsPath(QStringLiteral("A"))));
    EXPECT_EQ(storedNames(), std::vector<std::string>{"B"});
    ASSERT_TRUE(RemoveProgram(QStringLiteral("B")));
    // With no programs left the index still exists and holds only the version.
    EXPECT_EQ(ReadFile(index()), "{\"version\":\"2.0\"}\n");
    EXPECT_TRUE(LoadPrograms().empty());
}

TEST_F(ProgramStoreTest, MissingMembersReadWithTheirDefaults)
{
    // Width and height fall back to 1920×1080 when they are missing, written as a string, or
    // beyond int range (2147483648). A size of "12abc" reads as 12, while "abc" and the number 8
    // both give 0. Width 96.0 reads as 96, and items that are not an array give none.
    put(QStringLiteral("data/Lumaslab/Programs/defs.json"),
        R"({"version":"2.0","data":[
            {"name":"A","size":"12abc","items":[{"path":"a.jpg"},{"path":"../../x/b.jpg","duration":"9"}]},
            {"name":"B","size":"abc","width":"348","height":2147483648,"items":{"path":"a.jpg"}},
            {"name":7,"size":8,"width":96.0},
            "not an object"
        ]})");
    const std::vector<ProgramRecord> records = LoadPrograms();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].width, 1920);
    EXPECT_EQ(records[0].height, 1080);
    EXPECT_EQ(records[0].size, 12);
    ASSERT_EQ(records[0].items.size(), 2u);
    // A missing duration defaults to 5000 and a missing type to 0; the string "9" is not taken as
    // a duration.
    EXPECT_EQ(records[0].items[0].duration, 5000);
    EXPECT_EQ(records[0].items[0].type, 0);
    EXPECT_EQ(records[0].items[1].path, u"b.jpg") << "an item is a file name, never a way out of its folder";
    EXPECT_EQ(records[0].items[1].duration, 5000);
    EXPECT_EQ(records[1].size, 0);
    EXPECT_EQ(records[1].width, 1920);
    EXPECT_EQ(records[1].height, 1080);
    EXPECT_TRUE(records[1].items.empty());
    // A non-string name and a non-object entry still give records, with empty names, so the four
    // entries make four records.
    EXPECT_EQ(records[2].name, "");
    EXPECT_EQ(records[2].size, 0);
    EXPECT_EQ(records[2].width, 96);
    EXPECT_EQ(records[3].name, "");
}

TEST_F(ProgramStoreTest, ImportDropsItemsWithUnknownDigests)
{
    // md5("abc") and md5("a") are supplied; the third digest is not.
    const QString file = put(QStringLiteral("export/Show.vsn"),
        R"({"Programs":{"Program":{"Pages":[{"Name":"Show","Regions":[{"Rect":{"Width":"696","Height":"1044"},"Items":[
            {"Type":"2","Duration":"9000","FileSource":{"MD5":"900150983cd24fb0d6963f7d28e17f72"}},
            {"Type":"3","FileSource":{"MD5":"ffffffffffffffffffffffffffffffff"}},
            {"FileSource":{"MD5":"0cc175b9c0f1b6a831c399e269772661"}},
            {"Type":"3","FileSource":{"MD5":"0cc175b9c0f1b6a831c399e269772661"}}]}]}]}}})");
    const QString abc = put(QStringLiteral("export/assets/abc.jpg"), "abc");
    const QString a = put(QStringLiteral("export/assets/a.mp4"), "a");
    // Items are matched to the supplied files by digest: the item with an unknown digest is
    // dropped, and so is the third item, which has no Type. The size is 3 + 1 = 4 bytes, the
    // resolution comes from the region Rect, and a video with no Duration stores 0.
    ASSERT_TRUE(ImportProgram(file, {abc, a}));

    EXPECT_EQ(ReadFile(index()).toStdString(),
        R"({"data":[{"height":1044,"items":[{"duration":9000,"effect":0,"effectSpeed":0,)"
        R"("md5":"900150983cd24fb0d6963f7d28e17f72","path":"abc.jpg","type":2},)"
        R"({"duration":0,"effect":0,"effectSpeed":0,"md5":"0cc175b9c0f1b6a831c399e269772661","path":"a.mp4",)"
        R"("type":3}],"name":"Show",)"
        R"("resolution":"696 x 1044","size":"4","width":696}],"version":"2.0"})"
        "\n");
    // The program file is copied unchanged into the program's folder.
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Show/Show.vsn"))), ReadFile(file));
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Show/assets/a.mp4"))), "a");
}

// Stored under the name the upload reads, whatever the case of the exported file's ending; every asset
// kept, also one whose name a store or drive could not take as it is.
TEST_F(ProgramStoreTest, ImportStoresTheProgramFileWhereTheUploadReadsIt)
{
    // The upper-case ".VSN" ending still gives the name "Show" and the usual ProgramFilePath.
    const QString file = put(QStringLiteral("export/Show.VSN"),
        R"({"Programs":{"Program":{"Pages":[{"Name":"Show","Regions":[{"Rect":{"Width":"348","Height":"1044"},"Items":[
            {"Type":"2","FileSource":{"MD5":"0cc175b9c0f1b6a831c399e269772661"}}]}]}]}}})");
    // ':' in the asset's name is replaced by '_', so the asset is stored and listed as
    // "12_30.jpg".
    const QString asset = put(QStringLiteral("export/assets/12:30.jpg"), "a");
    ASSERT_TRUE(ImportProgram(file, {asset}));
    EXPECT_EQ(ReadFile(ProgramFilePath(QStringLiteral("Show"))), ReadFile(file));
    const ProgramRecord record = FindProgram(QStringLiteral("Show"));
    ASSERT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.items[0].path, u"12_30.jpg");
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Show/assets/12_30.jpg"))), "a");

    // A program file that does not parse imports nothing and says so.
    const auto before = Snapshot(path(QStringLiteral("data")));
    // The failed import leaves the data tree exactly as it was.
    EXPECT_FALSE(ImportProgram(put(QStringLiteral("export2/Broken.vsn"), "{not json"), {}));
    EXPECT_EQ(Snapshot(path(QStringLiteral("data"))), before);
}

// An item whose file is missing or cannot be stored under its name is never listed: the save is refused.
TEST_F(ProgramStoreTest, ItemsWithoutTheirAssetAreRefused)
{
    savedProgram("Promo");
    const auto before = Snapshot(path(QStringLiteral("data")));
    const QString outside = put(QStringLiteral("pictures/other/a.jpg"), "not the stored a.jpg");
    // The refused cases are a missing file, a ':' name (a save does not rename it the way an
    // import does), and two items that would both be stored as "a.jpg" with different content.
    const std::vector<ProgramItem> refused[] = {
        {{path(QStringLiteral("pictures/missing.jpg")), "x", 5000, 0, 0, ItemPicture}},
        {{put(QStringLiteral("pictures/12:30.jpg"), "t"), "x", 5000, 0, 0, ItemPicture}},
        {{QStringLiteral("a.jpg"), "x", 5000, 0, 0, ItemPicture}, {outside, "y", 5000, 0, 0, ItemPicture}},
    };
    for (const std::vector<ProgramItem>& items : refused) {
        ProgramRecord record = FindProgram(QStringLiteral("Promo"));
        record.items = items;
        EXPECT_FALSE(SaveProgram(record)) << items.back().path.toStdString();
        // Every refused save must leave the data tree unchanged, including the existing Promo.
        EXPECT_EQ(Snapshot(path(QStringLiteral("data"))), before) << items.back().path.toStdString();
    }
}

TEST_F(ProgramStoreTest, UnsafeNamesAreRefusedAndNothingOutsideChanges)
{
    savedProgram("Promo");
    // What "../x" would name: a sibling of the store.
    put(QStringLiteral("data/Lumaslab/x/x.vsn"), "not ours");
    put(QStringLiteral("data/Lumaslab/x/assets/keep.jpg"), "not ours");
    put(QStringLiteral("usb/placeholder"), "");
    const auto before = Snapshot(path(QStringLiteral("data")));
    const auto usbBefore = Snapshot(path(QStringLiteral("usb")));

    // The names cover path steps, both separators, dot names, the empty name, ':' and '*', and a
    // tab.
    const char* const names[] = {"../x", "a/b", "..", ".", "", "a\\b", "a:b", "a*b", "a\tb"};
    for (const char* text : names) {
        const QString name = QString::fromUtf8(text);
        ProgramRecord record;
        record.name = text;
        record.items.push_back({put(QStringLiteral("pictures/p.jpg"), "p"), "x", 5000, 0, 0, ItemPicture});
        // Every entry point must refuse each name: save, remove, find, the XML build, export, and
        // USB export.
        EXPECT_FALSE(SaveProgram(record)) << text;
        EXPECT_FALSE(RemoveProgram(name)) << text;
        EXPECT_TRUE(FindProgram(name).name.empty()) << text;
        EXPECT_TRUE(BuildUsbProgramFile(name).empty()) << text;
        EXPECT_FALSE(ExportProgram(name, path(QStringLiteral("usb"))).exported) << text;
        EXPECT_NE(ExportProgramToUsb(name, path(QStringLiteral("usb"))).outcome, UsbExportOutcome::Exported) << text;
    }
    // Imported programs are named after their file: these make "..", "", "a:b" and "a\\b".
    for (const char* fileName : {"...vsn", ".vsn", "a:b.vsn", "a\\b.vsn"}) {
        const QString file = put(QStringLiteral("export/") + QString::fromUtf8(fileName),
            R"({"Programs":{"Program":{"Pages":[{"Name":"x"}]}}})");
        EXPECT_FALSE(ImportProgram(file, {})) << fileName;
        EXPECT_EQ(ImportProgramFile(file).outcome, ImportOutcome::UnsafeName) << fileName;
    }

    EXPECT_EQ(Snapshot(path(QStringLiteral("data"))), before);
    EXPECT_EQ(Snapshot(path(QStringLiteral("usb"))), usbBefore);
    // A refused removal logs the name it was given.
    EXPECT_TRUE(logText().contains("<Err> : RemoveProgram: refused the program name \"../x\"\n"));
}

} // namespace
