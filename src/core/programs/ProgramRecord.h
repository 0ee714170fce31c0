#pragma once

#include <QString>

#include <string>
#include <vector>

enum ItemType : int {
    ItemPicture = 2,
    ItemVideo = 3,
    ItemText = 5, // only in the text program, never stored
};

// Display time of a picture when nothing else is said, in milliseconds.
inline constexpr int kDefaultItemDuration = 5000;

// Reserved names: programs whose name begins with the system prefix are sent to displays, never listed;
// the wallpaper program is stored like any other and not listed either.
inline constexpr const char* kSystemProgramPrefix = "$SYS$";
inline constexpr const char* kWallpaperProgramName = "_CustomWallpaper_";

struct ProgramItem {
    // Items made by the editor or the wallpaper code hold the full path of the copy in the assets folder;
    // items read from the index hold the file name only.
    QString path;
    std::string md5;
    int duration = 0;
    int effect = 0;
    int effectSpeed = 0; // 0 none, 1 slow, 2 normal, 3 fast
    int type = 0; // ItemType
};

struct ProgramRecord {
    std::string name;
    int width = 0;
    int height = 0;
    std::string resolution; // "348 x 1044"
    qint64 size = 0; // bytes of the assets when last saved
    std::vector<ProgramItem> items;
};

// The file name of an item path (the text after its last separator).
QString AssetFileName(const QString& path);

// The text from the last "." of the path's file name to its end, A to Z lowered; empty without a ".".
QString AssetExtension(const QString& path);

// The name a display stores an asset under: its digest followed by the extension of its file name.
QString AssetDeviceName(const std::string& md5, const QString& path);
QString AssetDeviceName(const ProgramItem& item);

// Transition time in milliseconds for a transition speed.
int TransitionTime(int effectSpeed);
// The speed a program file's transition time stands for: the speed of the nearest time, none without an
// effect. The inverse of TransitionTime for every speed the editor offers with an effect.
int EffectSpeedForTime(int transitionMs, int effect);

// "348 x 1044"
std::string ResolutionText(int width, int height);
