#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

// Where each display stands and the tags the user gave it, kept on this computer by serial number in
// "displays.json" in the Devices data folder:
//   {"displays": {"LX10A1B2C3D4": {"location": "Lobby, left of the door", "tags": ["window", "ground floor"]}}}
// The window, the command line and the watch service all change it: every change is a read-modify-write
// under the store's lock, replaced atomically (JsonStore), and no cache is kept, so none of them loses
// what another wrote.
//
// A tag is kept trimmed and is never empty; it holds no control characters (a tag is typed on one line).
// Tags compare without regard to case: adding "Window" to a display tagged "window" changes nothing, the
// spelling first given stays, and removing "WINDOW" removes it. A display keeps its tags in the order
// they were added. A location is kept trimmed and may run over several lines, but holds no other control
// characters. A display with neither location nor tags has no record.
//
// Bounds: kMostTagsPerDisplay tags of at most kMostTagCharacters characters each, a location of at most
// kMostLocationCharacters characters, a file of at most kMostDisplayLabelsFileBytes. A change beyond them
// is refused with a sentence and writes nothing. On reading, a file that is not such a document is
// damaged as a whole: moved aside, the store empty. One record beyond the bounds (or not of this form) is
// damaged alone: it reads as no location and no tags, Err record, and stays in the file as it is while
// other displays change; a change to that display itself first copies the whole file aside
// ("displays.json.corrupt-<time>") and then replaces the record, so nothing the user wrote is lost.

inline constexpr std::size_t kMostTagsPerDisplay = 256;
inline constexpr int kMostTagCharacters = 64;
inline constexpr int kMostLocationCharacters = 256;
inline constexpr long long kMostDisplayLabelsFileBytes = 4 * 1024 * 1024;

struct DisplayLabels {
    QString location;
    QStringList tags;

    bool empty() const { return location.isEmpty() && tags.isEmpty(); }
    // Whether the display carries the tag, in any case.
    bool hasTag(const QString& tag) const;
    bool operator==(const DisplayLabels&) const = default;
};

QString DisplayLabelsPath();

// Every display's labels by serial number; damaged records are left out (Err record).
std::map<std::string, DisplayLabels> LoadDisplayLabels();

// One change of one display's labels. Tags are taken as TagProblem takes them.
struct DisplayLabelsChange {
    QStringList add;
    QStringList remove;
    std::optional<QString> location; // trimmed; empty removes it
};

// Applies the change to the display's labels as the file holds them now. Empty when written (the labels
// as they are now in `result`, when given), else a sentence saying why nothing was changed.
QString ChangeDisplayLabels(
    const std::string& sn, const DisplayLabelsChange& change, DisplayLabels* result = nullptr);

// Why the text cannot be a tag once trimmed ("A tag is empty."), or empty when it can.
QString TagProblem(const QString& tag);
