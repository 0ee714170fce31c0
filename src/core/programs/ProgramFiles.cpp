/*
 * Builds the three program formats a display takes, and reads one of them back. BuildProgramFile
 * writes one JSON page whose single region holds one entry per item, and ReadProgramFileItems
 * reverses it, parsing strings back into numbers and falling back to the editor's defaults.
 * BuildUsbProgramFile writes XML from the stored record and hashes the asset files as it goes.
 * BuildTextProgram wraps escaped text between a fixed JSON head and tail, and FitTextProgramText
 * trims text to the room left.
 */
#include "ProgramFiles.h"

#include "ProgramStore.h"
#include "TransitionTables.h"
#include "shell/FileUtil.h"
#include "shell/JsonEscape.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/Md5.h"
#include "shell/NumberText.h"
#include "shell/TextUtil.h"

#include <json/value.h>

namespace {

// Only the text between the head and the tail varies; both fixed parts count against the limit.
constexpr std::string_view kTextProgramHead
    = "{\"Programs\":{\"Program\":{\"Pages\":[{\"Regions\":[{\"Rect\":{\"X\":\"0\",\"Y\":\"0\",\"Width\":\"1920\","
      "\"Height\":\"1080\"},\"Items\":[{\"Type\":\"5\",\"BackColor\":\"0xFF808080\",\"Text\":\"";
constexpr std::string_view kTextProgramTail = "\",\"LogFont\":{\"lfHeight\":\"28\",\"lfWidth\":\"0\"}}]}]}]}}}";
// The display reads the text program into a 512-byte buffer, terminating zero included.
constexpr size_t kTextProgramLimit = 511;
// The bytes left for the escaped text once the head and tail are subtracted, computed at compile
// time.
constexpr size_t kTextRoom = kTextProgramLimit - kTextProgramHead.size() - kTextProgramTail.size();

// Copied unchanged into every item of the USB file; only the name, type and file source vary from
// item to item.
constexpr std::string_view kItemFixedXml
    = "<Version>0x00000001</Version><BackColor>0xFF000000</BackColor><Alhpa>1.000000</Alhpa>"
      "<Duration>6000</Duration><BeGlaring>0</BeGlaring><IsNeedUpdate>0</IsNeedUpdate>"
      "<UpdateInterval>10000</UpdateInterval><MirrorOrHandstand>0</MirrorOrHandstand><PlayTimes>1</PlayTimes>"
      "<effect><IsStatic>0</IsStatic><StayType>0</StayType></effect>"
      "<inEffect><Type>1</Type><Time>500</Time><repeatX>1</repeatX><repeatY>1</repeatY><IsTran>0</IsTran>"
      "</inEffect><outEffect><Type>1</Type><Time>500</Time><repeatX>1</repeatX><repeatY>1</repeatY>"
      "<IsTran>1</IsTran></outEffect>";

// Names and file names go into element text; "&" (possible in both) would make the file unreadable.
std::string XmlText(const std::string& text)
{
    // Only &, < and > are replaced, because this text only ever goes between tags.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// Gives the length of a UTF-8 sequence from its lead byte: 0xC3 gives 2, 0xE2 gives 3 and 0xF0
// gives 4. Any byte below 0xC0, a stray continuation byte included, counts as 1, so malformed text
// is stepped through byte by byte.
size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string BuildProgramFile(const QString& name, int width, int height, const std::vector<ProgramItem>& items)
{
    const std::string utf8Name = ToUtf8(name);
    // Paths are relative to the program file and use backslashes. For a program "Promo", an asset
    // with no digest, "a.jpg", becomes ".\Promo.files\a.jpg".
    const std::string filePathHead = ".\\" + utf8Name + ".files\\";

    Json::Value itemList(Json::arrayValue);
    for (const ProgramItem& item : items) {
        Json::Value object(Json::objectValue);
        // Every value is written as a string, which is why ReadProgramFileItems parses the numbers
        // back with LeadingInt.
        object["Type"] = std::to_string(item.type);
        object["Duration"] = std::to_string(item.duration);
        object["inEffect"]["Type"] = std::to_string(item.effect);
        // The speed code is stored as its transition time, and EffectSpeedForTime turns it back
        // into a code on reading.
        object["inEffect"]["Time"] = std::to_string(TransitionTime(item.effectSpeed));
        Json::Value& source = object["FileSource"];
        source["IsRelative"] = "1";
        source["MD5"] = item.md5;
        // The upload stores each asset under its AssetDeviceName, so the program must name it the same way.
        const QString assetName = item.md5.empty() ? AssetFileName(item.path) : AssetDeviceName(item);
        source["FilePath"] = filePathHead + ToUtf8(assetName);
        itemList.append(std::move(object));
    }

    Json::Value region(Json::objectValue);
    region["Name"] = "file 1";
    region["type"] = "1";
    Json::Value& rect = region["Rect"];
    rect["X"] = "0";
    rect["Y"] = "0";
    rect["Width"] = std::to_string(width);
    rect["Height"] = std::to_string(height);
    rect["BorderWidth"] = "0";
    rect["BorderColor"] = "0xFFFFFF00";
    region["Items"] = std::move(itemList);

    Json::Value page(Json::objectValue);
    page["Name"] = utf8Name;
    page["AppointDuration"] = "3600000";
    page["LoopType"] = "1";
    page["Regions"].append(std::move(region));

    Json::Value document(Json::objectValue);
    document["Programs"]["Program"]["Pages"].append(std::move(page));
    return JsonToText(document);
}

std::vector<ProgramItem> ReadProgramFileItems(const Json::Value& program)
{
    // Only the first page's first region is read.
    const Json::Value& page = JsonArrayMember(JsonMember(JsonMember(program, "Programs"), "Program"), "Pages")[0];
    const Json::Value& region = JsonArrayMember(page, "Regions")[0];
    std::vector<ProgramItem> items;
    for (const Json::Value& object : JsonArrayMember(region, "Items")) {
        const std::string type = JsonGetString(object, "Type", std::string());
        // Entries without a Type string are dropped rather than read as type 0.
        if (type.empty())
            continue;
        ProgramItem item;
        item.type = LeadingInt(type);
        const Json::Value& source = JsonMember(object, "FileSource");
        item.md5 = JsonGetString(source, "MD5", std::string());
        // The file path is the display's: its folders are separated by backslashes.
        const QString filePath = ToWide(JsonGetString(source, "FilePath", std::string()));
        // Keeps what follows the last backslash or slash. With neither present, both searches give
        // -1 and the whole path is kept.
        item.path = filePath.mid(std::max(filePath.lastIndexOf(u'\\'), filePath.lastIndexOf(u'/')) + 1);
        // The fallback time when Duration is missing or negative: 0 for a video, the default for a
        // picture.
        const int noTime = item.type == ItemVideo ? 0 : kDefaultItemDuration;
        const std::string duration = JsonGetString(object, "Duration", std::string());
        item.duration = duration.empty() ? noTime : LeadingInt(duration);
        if (item.duration < 0)
            item.duration = noTime;
        const Json::Value& in = JsonMember(object, "inEffect");
        item.effect = LeadingInt(JsonGetString(in, "Type", std::string()));
        if (item.effect < 0 || item.effect >= kEffectCount)
            item.effect = 0;
        const std::string time = JsonGetString(in, "Time", std::string());
        // A missing Time is read as speed 2's transition time, which is then matched against the
        // effect.
        item.effectSpeed = EffectSpeedForTime(time.empty() ? TransitionTime(2) : LeadingInt(time), item.effect);
        items.push_back(std::move(item));
    }
    return items;
}

std::string BuildUsbProgramFile(const QString& name)
{
    if (!IsSafeProgramName(name)) {
        LogErr("BuildUsbProgramFile: refused the program name \"", ToUtf8(name), "\"");
        return {};
    }
    const ProgramRecord record = FindProgram(name);
    // An empty record name is taken to mean that no program of that name is stored.
    if (record.name.empty()) {
        LogErr("BuildUsbProgramFile: no stored program \"", ToUtf8(name), "\"");
        return {};
    }
    const QString assets = ProgramAssetsFolder(name);
    // The digest of the UTF-8 name serves as both Vsnmd5 and Id.
    const std::string nameDigest = Md5OfBuffer(record.name);
    std::string folderName = XmlText(record.name);
    // Spaces in the folder part of each FilePath become '+' after XML escaping; asset file names
    // keep their spaces.
    for (char& c : folderName) {
        if (c == ' ')
            c = '+';
    }
    const std::string width = std::to_string(record.width);
    const std::string height = std::to_string(record.height);

    std::string xml;
    xml += "<?xml version=\"1.0\" encoding=\"utf-8\"?><Programs><BePacked>1</BePacked>";
    xml += "<FrameTime>60000</FrameTime>";
    xml += "<Vsnmd5>" + nameDigest + "</Vsnmd5>";
    xml += "<Program>";
    xml += "<Id>" + nameDigest + "</Id>";
    xml += "<Name>LED1</Name><Version>7536741</Version>";
    xml += "<Information><Width>" + width + "</Width><Height>" + height + "</Height></Information>";
    xml += "<Pages><Page>";
    xml += "<AppointDuration>3600000</AppointDuration><LoopType>1</LoopType><BgColor>0xFF000000</BgColor>";
    xml += "<Regions><Region>";
    xml += "<Name>File Window 1</Name><Layer>1</Layer>";
    xml += "<Rect><X>0</X><Y>0</Y>";
    xml += "<Width>" + width + "</Width>";
    xml += "<Height>" + height + "</Height>";
    xml += "<BorderWidth>0</BorderWidth><BorderColor>0xFFFFFF00</BorderColor>";
    xml += "</Rect>";
    xml += "<Items>";
    int number = 0;
    for (const ProgramItem& item : record.items) {
        // Items are numbered from 1: File1, File2 and so on.
        ++number;
        xml += "<Item>";
        xml += "<Name>File" + std::to_string(number) + "</Name>";
        xml += "<Type>" + std::to_string(item.type) + "</Type>";
        xml += kItemFixedXml;
        xml += "<FileSource>";
        xml += "<IsRelative>1</IsRelative>";
        xml += "<FilePath>.\\" + folderName + ".files\\" + XmlText(ToUtf8(item.path)) + "</FilePath>";
        // The digest comes from the asset file as it is now, not from the stored item.md5.
        xml += "<MD5>" + Md5OfFile(JoinPath(assets, item.path)) + "</MD5>";
        xml += "</FileSource>";
        xml += "<ReserveAS>0</ReserveAS>";
        xml += "</Item>";
    }
    xml += "</Items></Region></Regions></Page></Pages></Program></Programs>";
    return xml;
}

std::string BuildTextProgram(std::string_view text)
{
    const std::string escaped = JsonEscape(text);
    // The escaped length is what counts, so a quote or a backslash takes two bytes of the room.
    if (escaped.size() > kTextRoom) {
        LogErr("BuildTextProgram: the text does not fit (", static_cast<unsigned long long>(escaped.size()),
            " bytes escaped, room for ", static_cast<unsigned long long>(kTextRoom), ")");
        return {};
    }
    std::string program;
    program.reserve(kTextProgramLimit);
    program += kTextProgramHead;
    program += escaped;
    program += kTextProgramTail;
    return program;
}

// Walks the text one UTF-8 sequence at a time and adds up each sequence's escaped length. It stops
// before the first sequence that would pass kTextRoom, so a character is never split.
std::string FitTextProgramText(std::string_view text)
{
    size_t used = 0;
    size_t at = 0;
    while (at < text.size()) {
        // A lead byte near the end that promises more bytes than remain is cut to what is left.
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const size_t escapedLength = JsonEscape(text.substr(at, length)).size();
        if (used + escapedLength > kTextRoom)
            break;
        used += escapedLength;
        at += length;
    }
    return std::string(text.substr(0, at));
}
