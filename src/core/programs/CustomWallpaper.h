#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The custom wallpaper: the stored program "_CustomWallpaper_" (348 x 1044, one picture at most) and the
// switch file "config.cfg" in its folder that says whether a factory reset sends it.

inline constexpr int kWallpaperWidth = 348;
inline constexpr int kWallpaperHeight = 1044;

struct WallpaperRow {
    QString fileName;
    QString typeText; // "Image" or "Video"
    QString fullPath;
};

struct WallpaperState {
    std::vector<WallpaperRow> rows;
    bool enabled = false;
};

QString WallpaperFolder();
QString WallpaperSwitchPath();

// Exactly {"enabled":1} or {"enabled":0}, 13 bytes, no line end.
QByteArray WallpaperSwitchText(bool enabled);

// Only the exact on text counts as on; anything else, or no file, is off.
bool IsWallpaperEnabled();

// The row for a chosen picture.
WallpaperRow NewWallpaperRow(const QString& path);

// What the dialog shows on opening: the stored picture and the switch.
WallpaperState LoadWallpaperState();

// "Only one image can be added" (caption "Info"), for a second picture.
QString OnlyOneWallpaperMessage();

// Copies the rows' files into the wallpaper's assets folder, stores the program (dropping pictures no
// longer listed) and writes the switch file. False when the picture could not be copied or a store file
// could not be written.
bool SaveWallpaper(const std::vector<WallpaperRow>& rows, bool enabled);
