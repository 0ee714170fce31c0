/*
 * Turns item paths into file names, lower-cased extensions and the names displays store assets
 * under, maps transition speeds to times and back, and formats the resolution text the index
 * keeps.
 */
#include "ProgramRecord.h"

#include <QDir>

QString AssetFileName(const QString& path)
{
    const QString portable = QDir::fromNativeSeparators(path);
    // Separators are made portable first, so "C:\Shows\b.PNG" and "Shows/b.PNG" both give "b.PNG".
    const qsizetype at = portable.lastIndexOf(u'/');
    return at < 0 ? portable : portable.mid(at + 1);
}

QString AssetExtension(const QString& path)
{
    // Taken from the file name only: a dot in a folder name (a program called "Sale 2.0") is no extension.
    const QString fileName = AssetFileName(path);
    const qsizetype at = fileName.lastIndexOf(u'.');
    if (at < 0)
        return {};
    QString extension = fileName.mid(at);
    // Only ASCII A to Z are lowered, so ".JPG" becomes ".jpg" and other letters stay as they are.
    for (QChar& c : extension) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return extension;
}

QString AssetDeviceName(const std::string& md5, const QString& path)
{
    // A path ending "Clip.MP4" gives the digest followed by ".mp4".
    return QString::fromStdString(md5) + AssetExtension(path);
}

QString AssetDeviceName(const ProgramItem& item)
{
    return AssetDeviceName(item.md5, item.path);
}

int TransitionTime(int effectSpeed)
{
    // Any speed other than 1 or 3, including 0 and 2, gives 500.
    switch (effectSpeed) {
    case 1:
        return 1500;
    case 3:
        return 250;
    default:
        return 500;
    }
}

int EffectSpeedForTime(int transitionMs, int effect)
{
    if (effect == 0)
        return 0;
    // Half way between the times of two speeds decides.
    if (transitionMs >= (TransitionTime(1) + TransitionTime(2)) / 2)
        return 1;
    if (transitionMs <= (TransitionTime(2) + TransitionTime(3)) / 2)
        return 3;
    return 2;
}

std::string ResolutionText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
