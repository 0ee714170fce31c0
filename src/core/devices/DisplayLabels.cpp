/*
 * Stores each display's location and tags in one JSON file keyed by serial number, and checks
 * every change. LoadDisplayLabels reads the whole file through JsonStore and skips records that
 * fail SerialProblem or ReadRecord. ChangeDisplayLabels does a read-modify-write through
 * UpdateJsonStore. It reads the current record, copies the file aside first if that record is
 * damaged, and applies the change with Apply. It refuses the result if the file would pass its
 * byte bound. The refusal text captured from the updater tells a refused change apart from a
 * failed write.
 */
#include "DisplayLabels.h"

#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonMembers.h"
#include "shell/JsonStore.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <algorithm>

namespace {

// A file within the bound holds well under a million values; four levels are all the form has.
constexpr JsonLimits kLabelsJsonLimits{static_cast<std::size_t>(kMostDisplayLabelsFileBytes), 4, 1000000};
// Serial numbers are a dozen characters; the bound only keeps keys from outgrowing a record.
constexpr int kMostSerialCharacters = 64;

// Characters as people count them: a character outside the first plane is one, not two.
qsizetype CharacterCount(const QString& text)
{
    // Counting UCS-4 units makes a character outside the first plane, such as an emoji, count as
    // one where QString::size counts two.
    return text.toUcs4().size();
}

bool IsStore(const Json::Value& document)
{
    // Only the outer shape is checked here, so one bad record does not damage the whole file.
    return document.isObject() && JsonMember(document, "displays").isObject();
}

JsonStoreFile LabelsFile()
{
    return {DisplayLabelsPath(), "Display labels", kLabelsJsonLimits, IsStore};
}

QString SerialProblem(const std::string& sn)
{
    const QString text = ToWide(sn);
    // For example, an empty key, a 65-character key or one holding a tab is refused.
    if (text.isEmpty() || CharacterCount(text) > kMostSerialCharacters || HasControlCharacter(text))
        return QStringLiteral("\"") + text + QStringLiteral("\" is not a display's serial number.");
    return {};
}

// The record as this program wrote it, tidied (tags trimmed, duplicates folded); false when it is damaged.
bool ReadRecord(const Json::Value& record, DisplayLabels& labels)
{
    if (!record.isObject())
        return false;
    const Json::Value& location = JsonMember(record, "location");
    const Json::Value& tags = JsonMember(record, "tags");
    // Either member may be absent, which reads as no location or no tags, but a present member of
    // the wrong type damages the record.
    if ((!location.isNull() && !location.isString()) || (!tags.isNull() && !tags.isArray()))
        return false;
    labels.location = ToWide(location.isString() ? location.asString() : std::string());
    // The tag count is checked on the raw list, before empty and duplicate tags are dropped.
    if (CharacterCount(labels.location) > kMostLocationCharacters || tags.size() > kMostTagsPerDisplay)
        return false;
    for (const Json::Value& tag : tags) {
        if (!tag.isString())
            return false;
        const QString text = ToWide(tag.asString()).trimmed();
        if (text.isEmpty())
            continue; // nothing lost: an empty tag tags nothing
        if (!TagProblem(text).isEmpty())
            return false;
        // The case-insensitive check keeps the first spelling, so "Window" followed by "window"
        // keeps only "Window".
        if (!labels.hasTag(text))
            labels.tags << text;
    }
    return true;
}

Json::Value RecordJson(const DisplayLabels& labels)
{
    Json::Value record(Json::objectValue);
    record["location"] = ToUtf8(labels.location);
    Json::Value& tags = record["tags"] = Json::Value(Json::arrayValue);
    for (const QString& tag : labels.tags)
        tags.append(ToUtf8(tag));
    return record;
}

QString Apply(DisplayLabels& labels, const DisplayLabelsChange& change)
{
    // Removals run before additions, so removing "window" and adding "WINDOW" in one change keeps
    // the new spelling, now at the end of the order.
    for (const QString& tag : change.remove) {
        const QString text = tag.trimmed();
        labels.tags.removeIf([&](const QString& kept) { return kept.compare(text, Qt::CaseInsensitive) == 0; });
    }
    for (const QString& tag : change.add) {
        const QString text = tag.trimmed();
        // The first bad tag stops the change and returns its sentence; the labels may already be
        // partly changed, but the caller then writes nothing.
        if (const QString problem = TagProblem(text); !problem.isEmpty())
            return problem;
        if (!labels.hasTag(text))
            labels.tags << text;
    }
    // The bound is checked on the result after both removals and additions, so at the limit,
    // removing one tag lets one more be added.
    if (labels.tags.size() > static_cast<qsizetype>(kMostTagsPerDisplay))
        return QStringLiteral("A display takes at most %1 tags; this one would have %2.")
            .arg(kMostTagsPerDisplay)
            .arg(labels.tags.size());
    if (change.location) {
        const QString location = change.location->trimmed();
        if (CharacterCount(location) > kMostLocationCharacters)
            return QStringLiteral("A location takes at most %1 characters.").arg(kMostLocationCharacters);
        // Line breaks are removed only on a copy for this test, so a location that runs over
        // several lines is kept as typed.
        if (HasControlCharacter(QString(location).remove(u'\n')))
            return QStringLiteral("A location holds no control characters other than line breaks.");
        // A location that is empty after trimming clears it, and a display with no tags then loses
        // its record.
        labels.location = location;
    }
    return {};
}

} // namespace

bool DisplayLabels::hasTag(const QString& tag) const
{
    // Only the asked tag needs trimming, because stored tags are already trimmed.
    return tags.contains(tag.trimmed(), Qt::CaseInsensitive);
}

QString DisplayLabelsPath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Devices), QStringLiteral("displays.json"));
}

std::map<std::string, DisplayLabels> LoadDisplayLabels()
{
    std::map<std::string, DisplayLabels> all;
    Json::Value document;
    // A missing or damaged file gives an empty map.
    if (LoadJsonStore(LabelsFile(), document) != JsonStoreState::Read)
        return all;
    const Json::Value& displays = JsonMember(document, "displays");
    // Each bad record is logged and skipped on its own, and records holding nothing are left out
    // as well.
    for (const std::string& sn : displays.getMemberNames()) {
        DisplayLabels labels;
        if (!SerialProblem(sn).isEmpty() || !ReadRecord(displays[sn], labels)) {
            LogErr("Display labels of \"", sn, "\" damaged, read as none: ", ToUtf8(DisplayLabelsPath()));
            continue;
        }
        if (!labels.empty())
            all.emplace(sn, std::move(labels));
    }
    return all;
}

QString ChangeDisplayLabels(const std::string& sn, const DisplayLabelsChange& change, DisplayLabels* result)
{
    if (const QString problem = SerialProblem(sn); !problem.isEmpty())
        return problem;
    QString refusal;
    DisplayLabels labels;
    const bool written = UpdateJsonStore(LabelsFile(), [&](Json::Value& document) {
        // A document without a "displays" object starts as an empty store.
        if (!IsStore(document))
            document["displays"] = Json::Value(Json::objectValue);
        Json::Value& displays = document["displays"];
        // A damaged record is replaced only after the whole file has been copied aside. If the
        // file cannot be read or copied, the change is refused so the record's original text is
        // not lost.
        if (displays.isMember(sn) && !ReadRecord(displays[sn], labels)) {
            QByteArray bytes;
            const QString copy = ReadFileWithin(DisplayLabelsPath(), kMostDisplayLabelsFileBytes, bytes) == FileRead::Read
                ? CopyAside(DisplayLabelsPath(), bytes)
                : QString();
            if (copy.isEmpty()) {
                refusal = QStringLiteral("The damaged record of %1 could not be kept aside; nothing was changed.")
                              .arg(ToWide(sn));
                return false;
            }
            LogErr("Display labels of \"", sn, "\" damaged, the file is kept as ", ToUtf8(copy));
            // ReadRecord may have filled part of the labels before failing, so they are reset
            // before the change is applied.
            labels = {};
        }
        refusal = Apply(labels, change);
        if (!refusal.isEmpty())
            return false;
        // A display left with nothing is removed instead of being stored as an empty record.
        if (labels.empty())
            displays.removeMember(sn);
        else
            displays[sn] = RecordJson(labels);
        // The size is measured as JsonToText prints the whole changed document, so any change that
        // takes it past 4 MiB is refused.
        if (static_cast<long long>(JsonToText(document).size()) > kMostDisplayLabelsFileBytes) {
            refusal = QStringLiteral("The labels file would grow beyond %1 MiB; nothing was changed.")
                          .arg(kMostDisplayLabelsFileBytes / (1024 * 1024));
            return false;
        }
        return true;
    });
    // A refusal is checked first, since the updater's false for it would otherwise read as a write
    // failure.
    if (!refusal.isEmpty())
        return refusal;
    if (!written)
        return QStringLiteral("The labels file could not be written: ") + DisplayLabelsPath();
    // The result is filled only after a successful write, with the labels as written.
    if (result)
        *result = labels;
    return {};
}

QString TagProblem(const QString& tag)
{
    const QString text = tag.trimmed();
    if (text.isEmpty())
        return QStringLiteral("A tag is empty.");
    if (CharacterCount(text) > kMostTagCharacters)
        return QStringLiteral("The tag \"%1\" is longer than %2 characters.").arg(text).arg(kMostTagCharacters);
    if (HasControlCharacter(text))
        return QStringLiteral("A tag holds no control characters such as line breaks.");
    return {};
}
