/*
 * Stores the custom wallpaper as a program of its own, plus a small switch file in its folder.
 * LoadWallpaperState turns the stored program's items into rows and reads the switch.
 * SaveWallpaper copies the rows' files into the program's assets, saves the program and rewrites
 * the switch.
 */
#include "CustomWallpaper.h"

#include "AssetCopies.h"
#include "ProgramEditor.h"
#include "ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/Md5.h"
#include "shell/StoreFile.h"

namespace {

QString WallpaperName()
{
    return QString::fromLatin1(kWallpaperProgramName);
}

} // namespace

QString WallpaperFolder()
{
    return ProgramFolder(WallpaperName());
}

QString WallpaperSwitchPath()
{
    return JoinPath(WallpaperFolder(), QStringLiteral("config.cfg"));
}

QByteArray WallpaperSwitchText(bool enabled)
{
    return enabled ? QByteArrayLiteral("{\"enabled\":1}") : QByteArrayLiteral("{\"enabled\":0}");
}

bool IsWallpaperEnabled()
{
    QByteArray bytes;
    // The switch holds a few bytes; anything longer is not "on".
    return ReadFileWithin(WallpaperSwitchPath(), 64, bytes) == FileRead::Read && bytes == WallpaperSwitchText(true);
}

WallpaperRow NewWallpaperRow(const QString& path)
{
    return {AssetFileName(path), kImageTypeText, path};
}

WallpaperState LoadWallpaperState()
{
    WallpaperState state;
    // No folder means no wallpaper yet: no rows, and `enabled` left at its default.
    if (!IsFolder(WallpaperFolder()))
        return state;
    const ProgramRecord record = FindProgram(WallpaperName());
    const QString assets = ProgramAssetsFolder(WallpaperName());
    for (const ProgramItem& item : record.items)
        state.rows.push_back({AssetFileName(item.path), ItemTypeTextForPath(item.path), JoinPath(assets, item.path)});
    state.enabled = IsWallpaperEnabled();
    return state;
}

QString OnlyOneWallpaperMessage()
{
    return QStringLiteral("Only one image can be added");
}

bool SaveWallpaper(const std::vector<WallpaperRow>& rows, bool enabled)
{
    const QString assets = ProgramAssetsFolder(WallpaperName());
    CreateFolderWithParents(assets);
    ProgramRecord record;
    record.name = kWallpaperProgramName;
    record.width = kWallpaperWidth;
    record.height = kWallpaperHeight;
    std::vector<QString> held;
    // Rows already in the assets folder are passed as held, so AssetCopies returns them as they
    // are instead of copying them.
    for (const WallpaperRow& row : rows)
        held.push_back(row.fullPath);
    AssetCopies copies(assets, held);
    for (const WallpaperRow& row : rows) {
        if (row.fullPath.isEmpty())
            continue;
        ProgramItem item;
        item.path = copies.copy(row.fullPath);
        // One file that cannot be stored stops the save before the program or the switch is
        // written.
        if (item.path.isEmpty())
            return false;
        const bool picture = row.typeText == kImageTypeText;
        item.type = picture ? ItemPicture : ItemVideo;
        item.duration = picture ? kDefaultItemDuration : 0;
        item.md5 = Md5OfFile(item.path);
        record.items.push_back(std::move(item));
    }
    const bool saved = SaveProgram(record);
    // The switch is written even when the program was not saved, but true needs both.
    return WriteFileAtomically(WallpaperSwitchPath(), WallpaperSwitchText(enabled)) && saved;
}
