/*
 * Checks the custom wallpaper, kept as the _CustomWallpaper_ program in the store fixture's
 * programs folder. Saving copies the chosen picture into assets and writes config.cfg with the
 * on/off switch. It also records a 348×1044 program holding one picture item of 5000 ms with the
 * file's MD5. Loading reads the rows and the switch back, and a resave or replacement keeps
 * exactly one picture file.
 */
#include "programs/CustomWallpaper.h"
#include "StoreTestFixture.h"
#include "programs/ProgramStore.h"
#include "shell/Md5.h"

namespace {

class CustomWallpaperTest : public StoreTest {
protected:
    QString wallpaperPath(const QString& relative) const
    {
        return programsPath(QStringLiteral("_CustomWallpaper_/") + relative);
    }
};

TEST_F(CustomWallpaperTest, FirstUseStoresThePictureAndTheSwitch)
{
    // With nothing saved yet there are no rows and the switch reads off.
    const WallpaperState empty = LoadWallpaperState();
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_FALSE(empty.enabled);

    const QString picture = put(QStringLiteral("pictures/my wall.png"), "png");
    ASSERT_TRUE(SaveWallpaper({NewWallpaperRow(picture)}, true));
    EXPECT_EQ(ReadFile(wallpaperPath(QStringLiteral("config.cfg"))), "{\"enabled\":1}");
    // The space in "my wall.png" becomes an underscore in the stored copy.
    EXPECT_EQ(ReadFile(wallpaperPath(QStringLiteral("assets/my_wall.png"))), "png");
    const ProgramRecord record = FindProgram(QStringLiteral("_CustomWallpaper_"));
    EXPECT_EQ(record.width, 348);
    EXPECT_EQ(record.height, 1044);
    ASSERT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.items[0].type, ItemPicture);
    EXPECT_EQ(record.items[0].duration, 5000);
    EXPECT_EQ(record.items[0].md5, Md5OfBuffer("png"));

    // Reopened and saved unchanged: the same picture and file.
    const WallpaperState reopened = LoadWallpaperState();
    ASSERT_EQ(reopened.rows.size(), 1u);
    EXPECT_EQ(reopened.rows[0].fileName, u"my_wall.png");
    EXPECT_EQ(reopened.rows[0].typeText, u"Image");
    EXPECT_EQ(reopened.rows[0].fullPath, wallpaperPath(QStringLiteral("assets/my_wall.png")));
    EXPECT_TRUE(reopened.enabled);
    // Saving the reopened rows leaves the stored picture as it is and rewrites only the switch.
    ASSERT_TRUE(SaveWallpaper(reopened.rows, false));
    EXPECT_EQ(ReadFile(wallpaperPath(QStringLiteral("assets/my_wall.png"))), "png");
    EXPECT_EQ(ReadFile(wallpaperPath(QStringLiteral("config.cfg"))), "{\"enabled\":0}");
    EXPECT_FALSE(LoadWallpaperState().enabled);
}

TEST_F(CustomWallpaperTest, ReplacingOrRemovingThePictureDeletesTheOldFile)
{
    ASSERT_TRUE(SaveWallpaper({NewWallpaperRow(put(QStringLiteral("pictures/old.png"), "old"))}, true));
    ASSERT_TRUE(SaveWallpaper({NewWallpaperRow(put(QStringLiteral("pictures/new.png"), "new"))}, true));
    // The old picture is gone, not kept beside the new one.
    EXPECT_EQ(Snapshot(wallpaperPath(QStringLiteral("assets"))).size(), 1u);
    EXPECT_EQ(ReadFile(wallpaperPath(QStringLiteral("assets/new.png"))), "new");

    // No rows empties assets and leaves the program with no items.
    ASSERT_TRUE(SaveWallpaper({}, true));
    EXPECT_TRUE(Snapshot(wallpaperPath(QStringLiteral("assets"))).empty());
    EXPECT_TRUE(FindProgram(QStringLiteral("_CustomWallpaper_")).items.empty());
}

TEST_F(CustomWallpaperTest, OnlyTheExactSwitchTextIsOn)
{
    // The switch is matched byte for byte: a trailing newline, a space, 0 or an empty file all
    // read off.
    const std::pair<QByteArray, bool> cases[] = {
        {"{\"enabled\":1}", true},
        {"{\"enabled\":1}\n", false},
        {"{\"enabled\": 1}", false},
        {"{\"enabled\":0}", false},
        {"", false},
    };
    for (const auto& [text, on] : cases) {
        put(QStringLiteral("data/Lumaslab/Programs/_CustomWallpaper_/config.cfg"), text);
        EXPECT_EQ(IsWallpaperEnabled(), on) << text.toStdString();
    }
    // A missing config.cfg reads off as well.
    QFile::remove(wallpaperPath(QStringLiteral("config.cfg")));
    EXPECT_FALSE(IsWallpaperEnabled());
}

} // namespace
