/*
 * Tests the program editor's helpers and its save path. DisplayTimeText and ReadDisplayTime turn
 * seconds into texts and back, and the transition tables map effect and speed codes to their
 * texts. TargetModels picks a model and canvas sizes for a picture size. SaveEditedProgram takes a
 * name, the name being edited, a canvas size and editor rows; it checks the name, copies each
 * row's file into the program's assets folder under a safe unique name, and stores the items.
 * RowsForStoredProgram turns a stored program back into rows that can be saved again.
 */
#include "programs/ProgramEditor.h"
#include "StoreTestFixture.h"
#include "programs/DisplayTime.h"
#include "programs/ProgramStore.h"
#include "programs/TargetModels.h"
#include "programs/TransitionTables.h"
#include "shell/Md5.h"

namespace {

TEST(DisplayTimeTest, TextsAndReading)
{
    QStringList texts;
    for (const int seconds : kDisplayTimeChoices) {
        texts.append(DisplayTimeText(seconds));
        EXPECT_EQ(ReadDisplayTime(DisplayTimeText(seconds)), seconds) << seconds;
    }
    EXPECT_EQ(texts.join(u'|'),
        u"1 second|2 seconds|3 seconds|4 seconds|5 seconds|6 seconds|7 seconds|8 seconds|9 seconds|10 seconds|"
        u"15 seconds|30 seconds|45 seconds|1 minute|2 minutes|5 minutes|10 minutes|1 hour|2 hours|4 hours|6 hours|"
        u"12 hours");

    // ReadDisplayTime takes a leading signed number and a unit in any case, and text without a
    // number gives 0. The result is capped at 2147483 seconds, the most that still fits an int
    // once multiplied by 1000 into the milliseconds items store, as 120000 for two minutes shows
    // below.
    const std::pair<const char*, int> readings[] = {
        {"", 0},
        {"2 minutes", 120},
        {"3 HOURS", 10800},
        {" +7", 7},
        {"-3 s", -3},
        {"abc", 0},
        {"5 Mins", 300},
        {"90", 90},
        {"99999999999 hours", 2147483},
    };
    for (const auto& [text, seconds] : readings)
        EXPECT_EQ(ReadDisplayTime(QString::fromUtf8(text)), seconds) << text;
}

TEST(TransitionTablesTest, EffectAndSpeedCodes)
{
    const QStringList effects = EffectNames();
    // There are 49 effects with codes 0 to 48, and each text starts with its code and a colon.
    // Text without a leading number, like N/A or :7, reads as 0, and a code out of range is named
    // as effect 0.
    ASSERT_EQ(effects.size(), 49);
    EXPECT_EQ(effects[12], u"12: Bottom Left Corner of Coverage (straightline)");
    EXPECT_EQ(effects[48], u"48: Around to Center (cross)");
    for (int code = 0; code < kEffectCount; ++code)
        EXPECT_EQ(EffectCodeFromText(effects[code]), code);
    EXPECT_EQ(EffectName(49), u"0: No Effect");
    EXPECT_EQ(EffectName(-1), u"0: No Effect");
    EXPECT_EQ(EffectCodeFromText(QStringLiteral("N/A")), 0);
    EXPECT_EQ(EffectCodeFromText(QStringLiteral(":7")), 0);

    EXPECT_EQ(SpeedNames(),
        (QStringList{QStringLiteral("N/A"), QStringLiteral("Slow"), QStringLiteral("Normal"), QStringLiteral("Fast")}));
    // Speed texts must match exactly, so lower-case fast gives 0, and an unknown code is named
    // N/A.
    EXPECT_EQ(SpeedCodeFromText(QStringLiteral("Fast")), 3);
    EXPECT_EQ(SpeedCodeFromText(QStringLiteral("fast")), 0);
    EXPECT_EQ(SpeedName(4), u"N/A");

    const QString none = EffectName(0);
    const QString twelve = EffectName(12);
    // Effect 0 offers only N/A, while effect 12 offers three speeds. For such an effect a speed of
    // N/A becomes Normal and a real speed is kept.
    EXPECT_EQ(SpeedChoicesForEffect(none), QStringList{QStringLiteral("N/A")});
    EXPECT_EQ(SpeedChoicesForEffect(twelve).size(), 3);
    EXPECT_EQ(SpeedTextForEffect(twelve, QStringLiteral("N/A")), u"Normal");
    EXPECT_EQ(SpeedTextForEffect(twelve, QStringLiteral("Fast")), u"Fast");
    EXPECT_EQ(SpeedTextForEffect(none, QStringLiteral("Fast")), u"N/A");
}

TEST(TargetModelsTest, ModelForASizeAndItsCanvasChoices)
{
    const std::vector<TargetModel> models = TargetModels();
    ASSERT_EQ(models.size(), 8u);
    EXPECT_EQ(models.back().name, u"other");
    EXPECT_EQ(models.back().hardwareCode, u"LX00");

    // ChooseTargetModel returns the index of a model whose panel divides both sizes. For 1044 by
    // 1044 that is LX-A1, whose widths are multiples of 348 up to 1740 and whose only height is
    // 1044. A size none divides, like 7 by 7, falls to the last model.
    const size_t chosen = ChooseTargetModel(models, 1044, 1044);
    EXPECT_EQ(models[chosen].name, u"LX-A1");
    EXPECT_EQ(CanvasWidthChoices(models[chosen]), (std::vector<int>{348, 696, 1044, 1392, 1740}));
    EXPECT_EQ(CanvasHeightChoices(models[chosen]), std::vector<int>{1044});
    EXPECT_EQ(models[ChooseTargetModel(models, 960, 960)].name, u"LX-A2");
    EXPECT_EQ(ChooseTargetModel(models, 0, 0), 0u) << "zero is divisible by every panel";
    EXPECT_EQ(ChooseTargetModel(models, 7, 7), models.size() - 1);
    EXPECT_EQ(ChooseTargetModel({models.back()}, 7, 7), 0u);

    const std::vector<int> otherWidths = CanvasWidthChoices(models.back());
    EXPECT_EQ(otherWidths.size(), 1920u);
    EXPECT_EQ(otherWidths.back(), 1920);
    EXPECT_EQ(CanvasHeightChoices(models.back()).size(), 1080u);

    // Zero and negative counts still give one frame, and a large count stops at 6.
    EXPECT_EQ(PreviewFrameCount(-1), 1);
    EXPECT_EQ(PreviewFrameCount(0), 1);
    EXPECT_EQ(PreviewFrameCount(3), 4);
    EXPECT_EQ(PreviewFrameCount(40), 6);
}

class ProgramEditorTest : public StoreTest {
protected:
    // Every save uses a 348 by 1044 canvas; an empty edited name saves a new program.
    ProgramEditResult save(const QString& name, std::vector<EditorRow> rows, const QString& edited = {})
    {
        return SaveEditedProgram({name, edited, 348, 1044, std::move(rows)});
    }
};

TEST_F(ProgramEditorTest, SavingCopiesTheFilesAndStoresTheRowTexts)
{
    const QString photo = put(QStringLiteral("pictures/my photo.JPG"), "photo");
    const QString clip = put(QStringLiteral("pictures/clip one.mp4"), "clip");
    const QString gif = put(QStringLiteral("pictures/anim.gif"), "gif");
    EditorRow picture = NewPictureRow(photo);
    EXPECT_EQ(picture.fileName, u"my photo.JPG");
    EXPECT_EQ(picture.typeText, u"Image");
    EXPECT_EQ(picture.durationText, u"5 seconds");
    EXPECT_EQ(picture.effectText, u"0: No Effect");
    EXPECT_EQ(picture.speedText, u"N/A");
    picture.effectText = EffectName(12);
    // Changing the effect from none turns the N/A speed into Normal.
    picture.speedText = SpeedTextForEffect(picture.effectText, picture.speedText);
    picture.durationText = QStringLiteral("2 minutes");
    const EditorRow video = NewVideoRow(clip);
    EXPECT_EQ(video.durationText, u"");
    EXPECT_EQ(video.effectText, u"N/A");

    // The name is trimmed, the row without a path is dropped, and the gif is saved through a
    // picture row.
    const ProgramEditResult result
        = save(QStringLiteral("  Promo "), {picture, video, NewPictureRow(gif), NewPictureRow(QString())});
    ASSERT_EQ(result.outcome, ProgramEditOutcome::Saved) << result.message.toStdString();
    EXPECT_EQ(result.name, u"Promo");
    EXPECT_TRUE(result.message.isEmpty());

    const ProgramRecord record = FindProgram(QStringLiteral("Promo"));
    ASSERT_EQ(record.items.size(), 3u) << "a row without a path is left out";
    // The space in the file name becomes an underscore in the stored asset name.
    EXPECT_EQ(record.items[0].path, u"my_photo.JPG");
    EXPECT_EQ(record.items[0].type, ItemPicture);
    // Two minutes are stored as 120000 milliseconds and the Normal speed as code 2. A video keeps
    // duration 0 and speed 0.
    EXPECT_EQ(record.items[0].duration, 120000);
    EXPECT_EQ(record.items[0].effect, 12);
    EXPECT_EQ(record.items[0].effectSpeed, 2);
    EXPECT_EQ(record.items[0].md5, Md5OfBuffer("photo"));
    EXPECT_EQ(record.items[1].path, u"clip_one.mp4");
    EXPECT_EQ(record.items[1].type, ItemVideo);
    EXPECT_EQ(record.items[1].duration, 0);
    EXPECT_EQ(record.items[1].effectSpeed, 0);
    // The size 12 is the byte count of the three copied files: 5 for the photo, 4 for the clip and
    // 3 for the gif.
    EXPECT_EQ(record.size, 12);
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/my_photo.JPG"))), "photo");

    // Reopened: the stored rows, a .gif now counted by its extension.
    const std::vector<EditorRow> rows = RowsForStoredProgram(QStringLiteral("Promo"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fileName, u"my_photo.JPG");
    EXPECT_EQ(rows[0].typeText, u"Image");
    EXPECT_EQ(rows[0].durationText, u"2 minutes");
    EXPECT_EQ(rows[0].effectText, EffectName(12));
    EXPECT_EQ(rows[0].speedText, u"Normal");
    EXPECT_EQ(rows[0].fullPath, programsPath(QStringLiteral("Promo/assets/my_photo.JPG")));
    EXPECT_EQ(rows[1].typeText, u"Video");
    EXPECT_EQ(rows[1].durationText, u"");
    EXPECT_EQ(rows[2].typeText, u"Video");

    // Saving the reopened rows again keeps every file and digest.
    const auto before = Snapshot(programsPath(QStringLiteral("Promo/assets")));
    ASSERT_EQ(save(QStringLiteral("Promo"), rows, QStringLiteral("Promo")).outcome, ProgramEditOutcome::Saved);
    EXPECT_EQ(Snapshot(programsPath(QStringLiteral("Promo/assets"))), before);
    // The gif stays a Video after the second save because the reopened row carries that type.
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).items[2].type, ItemVideo);
}

TEST_F(ProgramEditorTest, NameChecksShowTheirMessageAndWriteNothing)
{
    const QString photo = put(QStringLiteral("pictures/p.jpg"), "p");
    // Two stored programs give one name to collide with and one name to edit from.
    ASSERT_EQ(save(QStringLiteral("Taken"), {NewPictureRow(photo)}).outcome, ProgramEditOutcome::Saved);
    ASSERT_EQ(save(QStringLiteral("Other"), {NewPictureRow(photo)}).outcome, ProgramEditOutcome::Saved);
    const auto before = Snapshot(path(QStringLiteral("data")));

    struct Case {
        const char* name;
        const char* edited;
        ProgramEditOutcome outcome;
        const char* message;
    };
    // A whitespace-only name counts as empty, and a taken name is refused even while editing
    // another program. Any listed character makes the name unsafe.
    const Case cases[] = {
        {" \t ", "", ProgramEditOutcome::EmptyName, "Program Name cannot be empty."},
        {"Taken", "", ProgramEditOutcome::NameTaken, "Program Name is already taken, please use a different name."},
        {"Taken", "Other", ProgramEditOutcome::NameTaken,
            "Program Name is already taken, please use a different name."},
        {"../x", "", ProgramEditOutcome::UnsafeName,
            "Program Name cannot contain any of these characters: \\ / : * ? \" < > |"},
        {"a|b", "a|b", ProgramEditOutcome::UnsafeName,
            "Program Name cannot contain any of these characters: \\ / : * ? \" < > |"},
    };
    // A display takes names of 116 bytes; longer ones were said to be unreadable files.
    const std::string accented = std::string(115, 'n') + "\xC3\xA9"; // 116 characters, 117 bytes
    const std::string longest(300, 'n');
    const char* const tooLong = "Program Name is too long: at most 116 bytes (116 plain letters or digits; accented "
                                "letters and other scripts take two to four bytes each).";
    // The long-name cases are added here because their texts live in std::string locals that must
    // outlive the c_str pointers.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({accented.c_str(), "", ProgramEditOutcome::NameTooLong, tooLong});
    all.push_back({longest.c_str(), "", ProgramEditOutcome::NameTooLong, tooLong});
    // Each refused save must give both the outcome and the exact message. The snapshot after the
    // loop shows that none of them wrote.
    for (const Case& c : all) {
        const ProgramEditResult result
            = save(QString::fromUtf8(c.name), {NewPictureRow(photo)}, QString::fromUtf8(c.edited));
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.message.toStdString(), c.message) << c.name;
    }
    EXPECT_EQ(Snapshot(path(QStringLiteral("data"))), before);

    // Editing may keep its own name.
    EXPECT_EQ(save(QStringLiteral("Taken"), {}, QStringLiteral("Taken")).outcome, ProgramEditOutcome::Saved);
    // 116 plain letters are exactly at the byte limit, so this name saves.
    EXPECT_EQ(save(QString(116, u'n'), {NewPictureRow(photo)}).outcome, ProgramEditOutcome::Saved);
    EXPECT_TRUE(FindProgram(QStringLiteral("Taken")).items.empty());
}

} // namespace

namespace {

// Every chosen file is stored, whatever its name, and every item has its own asset: names outside the
// safe set, two different files of one name, a stored asset's name taken again.
TEST_F(ProgramEditorTest, EveryChosenFileIsStoredUnderANameOfItsOwn)
{
    // Colon, question mark and space become underscores in the stored names, as the expected table
    // shows.
    const QString lunch = put(QStringLiteral("pictures/12:30 lunch.jpg"), "lunch");
    const QString what = put(QStringLiteral("pictures/what?.png"), "what");
    const QString photoA = put(QStringLiteral("pictures/a/photo.jpg"), "first photo");
    const QString photoB = put(QStringLiteral("pictures/b/photo.jpg"), "second photo");
    const QString sameAsA = put(QStringLiteral("pictures/c/photo.jpg"), "first photo");
    ASSERT_EQ(save(QStringLiteral("Promo"),
                  {NewPictureRow(lunch), NewPictureRow(what), NewPictureRow(photoA), NewPictureRow(photoB),
                      NewPictureRow(sameAsA), NewPictureRow(photoA)})
                  .outcome,
        ProgramEditOutcome::Saved);

    const struct {
        const char* stored;
        const char* bytes;
    } expected[] = {
        {"12_30_lunch.jpg", "lunch"},
        {"what_.png", "what"},
        {"photo.jpg", "first photo"},
        {"photo_2.jpg", "second photo"},
        {"photo.jpg", "first photo"}, // the same bytes under the same name are one asset
        {"photo.jpg", "first photo"},
    };
    ProgramRecord record = FindProgram(QStringLiteral("Promo"));
    // Two photo.jpg files with different bytes become photo.jpg and photo_2.jpg. A file with the
    // first one's bytes reuses photo.jpg from any folder, so six items share four assets.
    ASSERT_EQ(record.items.size(), std::size(expected));
    for (size_t i = 0; i < record.items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.items[i].path, QString::fromUtf8(expected[i].stored));
        EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/") + record.items[i].path)), expected[i].bytes);
        EXPECT_EQ(record.items[i].md5, Md5OfBuffer(expected[i].bytes));
    }
    EXPECT_EQ(Snapshot(programsPath(QStringLiteral("Promo/assets"))).size(), 4u);

    // Editing: a new file named like a stored asset leaves the stored one alone.
    std::vector<EditorRow> rows = RowsForStoredProgram(QStringLiteral("Promo"));
    // The new what?.png maps to what_.png, which already holds other bytes. So it is stored as
    // what__2.png and the old asset keeps its bytes.
    rows.push_back(NewPictureRow(put(QStringLiteral("pictures/d/what?.png"), "another what")));
    ASSERT_EQ(save(QStringLiteral("Promo"), rows, QStringLiteral("Promo")).outcome, ProgramEditOutcome::Saved);
    record = FindProgram(QStringLiteral("Promo"));
    // The six reopened rows plus the new one give seven items.
    ASSERT_EQ(record.items.size(), 7u);
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/what_.png"))), "what");
    EXPECT_EQ(record.items[6].path, u"what__2.png");
    EXPECT_EQ(ReadFile(programsPath(QStringLiteral("Promo/assets/what__2.png"))), "another what");
}

// A file that cannot be read is refused with a message naming it; nothing is stored.
TEST_F(ProgramEditorTest, AFileThatCannotBeStoredSavesNothing)
{
    const QString photo = put(QStringLiteral("pictures/p.jpg"), "p");
    ASSERT_EQ(save(QStringLiteral("Kept"), {NewPictureRow(photo)}).outcome, ProgramEditOutcome::Saved);
    const auto before = Snapshot(path(QStringLiteral("data")));
    const QString gone = path(QStringLiteral("pictures/gone.jpg"));
    // The same failure is checked for a new program and for editing the stored one, and either way
    // nothing under data changes.
    for (const char* name : {"New", "Kept"}) {
        SCOPED_TRACE(name);
        const ProgramEditResult result
            = save(QString::fromLatin1(name), {NewPictureRow(photo), NewPictureRow(gone)}, QStringLiteral("Kept"));
        EXPECT_EQ(result.outcome, ProgramEditOutcome::AssetNotStored);
        EXPECT_EQ(result.message.toStdString(),
            "The file \"gone.jpg\" could not be read or copied into the program. The program was not saved.");
        EXPECT_EQ(Snapshot(path(QStringLiteral("data"))), before);
    }
}

} // namespace
