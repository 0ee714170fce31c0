#pragma once

#include <QString>

// Still pictures of videos for the editor's preview, made with an outside ffmpeg and kept in the
// thumbnails data folder under a key of the path and the file time, so an unchanged video is never
// decoded twice and a changed one gets a new picture.

inline constexpr int kThumbnailTimeoutMs = 15000;

QString ThumbnailsFolder();

// 16 lower-case hexadecimal digits: FNV-1a over the lower-cased path in UTF-16LE, mixed with the file's
// last-write time in 100-ns units since 1601 (0 when it cannot be read).
QString ThumbnailKey(const QString& videoPath);

// ffmpeg/ffmpeg beside the executable, else the ffmpeg on PATH; empty when there is none.
QString FfmpegPath();

// True with the path of a non-empty thumbnail picture of the video; false for a missing video, no ffmpeg,
// or a failed, timed-out or empty run (its output is deleted). A run past the limit is killed.
bool ThumbnailFor(const QString& videoPath, QString& thumbnailPath);
bool ThumbnailFor(const QString& videoPath, QString& thumbnailPath, const QString& ffmpegPath, int timeoutMs);
