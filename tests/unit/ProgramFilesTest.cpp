/*
 * Checks how programs are written to and read from files. BuildProgramFile turns a name, a size
 * and ProgramItems into the JSON program file, and ReadProgramFileItems reads the items back out
 * of one. BuildTextProgram and FitTextProgramText produce a single text item under a byte limit.
 * BuildUsbProgramFile renders an already stored program as XML. The first four tests touch no
 * disk. The UsbProgramFileTest cases use the StoreTest fixture, whose put creates a file with the
 * given content and returns its path, and they must call SaveProgram before BuildUsbProgramFile
 * can find the program by name.
 */
#include "programs/ProgramFiles.h"
#include "StoreTestFixture.h"
#include "programs/ProgramStore.h"
#include "shell/JsonUtil.h"
#include "shell/Md5.h"

#include <QDir>

namespace {

// FilePath in the output always uses backslashes, whatever this host separator is, so the cases
// can build input paths natively and still compare against fixed text.
const QString kSep = QDir::separator();

// Every test item lasts 5000 ms; the brace order is path, md5, duration, effect, effectSpeed,
// type, the same fields ItemsReadFromAProgramFile compares.
ProgramItem Item(const QString& path, const char* md5, int effect = 0, int speed = 0, int type = ItemPicture)
{
    return {path, md5, 5000, effect, speed, type};
}

// The asset's own name "Photo" is dropped: the file path is the digest plus the extension in lower
// case, so ".JPG" becomes ".jpg". Effect 2 with speed 3 becomes inEffect Type "2", Time "250".
// Keys come out in sorted order, every number is written as text, and the file ends with a
// newline.
TEST(ProgramFilesTest, JsonProgramFileOfOnePicture)
{
    const QString path = QStringLiteral("/home/u/Lumaslab/Programs/Promo/assets/Photo.JPG");
    const std::string file = BuildProgramFile(QStringLiteral("Promo"), 348, 1044,
        {Item(QDir::toNativeSeparators(path), "900150983cd24fb0d6963f7d28e17f72", 2, 3)});
    EXPECT_EQ(file,
        R"({"Programs":{"Program":{"Pages":[{"AppointDuration":"3600000","LoopType":"1","Name":"Promo","Regions":[{"Items":[)"
        R"({"Duration":"5000","FileSource":{"FilePath":".\\Promo.files\\900150983cd24fb0d6963f7d28e17f72.jpg",)"
        R"("IsRelative":"1","MD5":"900150983cd24fb0d6963f7d28e17f72"},"Type":"2","inEffect":{"Time":"250","Type":"2"}})"
        R"(],"Name":"file 1","Rect":{"BorderColor":"0xFFFFFF00","BorderWidth":"0","Height":"1044","Width":"348","X":"0",)"
        R"("Y":"0"},"type":"1"}]}]}}})"
        "\n");
}

TEST(ProgramFilesTest, TransitionTimeAndFilePathOfEachItem)
{
    // Known speeds map to a transition time in ms: 0→500, 1→1500, 2→500, 3→250. An out-of-range
    // speed such as 9 falls back to 500 rather than failing.
    const std::pair<int, const char*> speeds[] = {{0, "500"}, {1, "1500"}, {2, "500"}, {3, "250"}, {9, "500"}};
    for (const auto& [speed, time] : speeds) {
        Json::Value file;
        ASSERT_TRUE(ParseJson(
            BuildProgramFile(QStringLiteral("P"), 1, 1, {Item(QStringLiteral("a.png"), "m", 1, speed)}), file));
        EXPECT_EQ(
            file["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["inEffect"]["Time"].asString(), time)
            << speed;
    }

    struct Case {
        const char* program;
        QString path;
        const char* md5;
        const char* filePath;
    };
    // The path rule is ".\\<program>.files\\<md5>" plus the last suffix of the file name in lower
    // case. With an empty md5 the asset's own file name is used instead, as in "clip.mp4". Spaces
    // in the program name are kept, and only the final suffix counts, so "a.tar.GZ" gives ".gz".
    const Case cases[] = {
        {"Spring Sale", QStringLiteral("x") + kSep + QStringLiteral("b.MP4"), "abc", ".\\Spring Sale.files\\abc.mp4"},
        {"P", QStringLiteral("x") + kSep + QStringLiteral("clip.mp4"), "", ".\\P.files\\clip.mp4"},
        // No extension: the digest alone, which is what the upload names the asset.
        {"P", QStringLiteral("x") + kSep + QStringLiteral("noext"), "abc", ".\\P.files\\abc"},
        // A dot in a folder name is no extension.
        {"Sale 2.0", QStringLiteral("Sale 2.0") + kSep + QStringLiteral("assets") + kSep + QStringLiteral("pic"), "abc",
            ".\\Sale 2.0.files\\abc"},
        {"P", QStringLiteral("a.tar.GZ"), "abc", ".\\P.files\\abc.gz"},
    };
    for (const Case& c : cases) {
        Json::Value file;
        // Each case's program name is converted from UTF-8, so the space in "Spring Sale" reaches
        // BuildProgramFile unchanged.
        ASSERT_TRUE(ParseJson(BuildProgramFile(QString::fromUtf8(c.program), 1, 1, {Item(c.path, c.md5)}), file));
        EXPECT_EQ(
            file["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["FileSource"]["FilePath"].asString(),
            c.filePath)
            << c.path.toStdString();
    }
}

// What an imported program file says of its items, also when another tool wrote it.
TEST(ProgramFilesTest, ItemsReadFromAProgramFile)
{
    Json::Value file;
    // The text goes through kFileJsonLimits, the same limits applied to an imported file, so this
    // reads exactly as an import would.
    ASSERT_TRUE(ParseJson(R"({"Programs":{"Program":{"Pages":[{"Regions":[{"Items":[
        {"Type":"2","Duration":"10000","inEffect":{"Type":"12","Time":"1500"},
         "FileSource":{"MD5":"abc","FilePath":".\\Promo.files\\abc.jpg"}},
        {"Type":"2","Duration":"3000","inEffect":{"Type":"48","Time":"1000"},"FileSource":{"FilePath":"x/b.png"}},
        {"Type":"2","Duration":"-5","inEffect":{"Type":"3","Time":"300"}},
        {"Type":"2","inEffect":{"Type":"49","Time":"250"}},
        {"Type":"2","Duration":"7000","inEffect":{"Type":"0","Time":"1500"}},
        {"Type":"2","Duration":7000,"inEffect":{"Type":"5"}},
        {"Type":"3","Duration":"0","inEffect":{"Type":"0","Time":"500"}},
        {"Type":"3"},
        {"Duration":"9000"},
        "not an item"]}]}]}}})",
        file, kFileJsonLimits));
    struct Expected {
        const char* path;
        const char* md5;
        int type;
        int duration;
        int effect;
        int speed;
    };
    const Expected expected[] = {
        {"abc.jpg", "abc", ItemPicture, 10000, 12, 1},
        {"b.png", "", ItemPicture, 3000, 48, 1}, // the nearest speed's time
        {"", "", ItemPicture, 5000, 3, 3}, // no negative time
        {"", "", ItemPicture, 5000, 0, 0}, // no such effect, no time: the editor's new picture
        {"", "", ItemPicture, 7000, 0, 0}, // no effect, no speed
        {"", "", ItemPicture, 5000, 5, 2}, // a number is no text in a program file
        {"", "", ItemVideo, 0, 0, 0},
        {"", "", ItemVideo, 0, 0, 0},
    };
    // Ten array entries produce eight items: the entry with no "Type" and the plain string are
    // skipped rather than read as defaults. Only the file name survives from FilePath, whichever
    // separator it used.
    const std::vector<ProgramItem> items = ReadProgramFileItems(file);
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(items[i].path.toStdString(), e.path) << i;
        EXPECT_EQ(items[i].md5, e.md5) << i;
        EXPECT_EQ(items[i].type, e.type) << i;
        EXPECT_EQ(items[i].duration, e.duration) << i;
        EXPECT_EQ(items[i].effect, e.effect) << i;
        EXPECT_EQ(items[i].effectSpeed, e.speed) << i;
    }
    // A root that is not an object yields an empty list instead of an error.
    EXPECT_TRUE(ReadProgramFileItems(Json::Value("not a program")).empty());
}

TEST(ProgramFilesTest, TextProgramIsValidJsonWithinItsLimit)
{
    // Unlike BuildProgramFile, members keep a fixed written order here, with X, Y, Width, Height
    // in that order. The region is always 1920×1080 with font height 28, and the newline and
    // quotes in the text come out JSON-escaped.
    EXPECT_EQ(BuildTextProgram("Lobby\nSN0042 \"A\""),
        R"({"Programs":{"Program":{"Pages":[{"Regions":[{"Rect":{"X":"0","Y":"0","Width":"1920","Height":"1080"},)"
        R"("Items":[{"Type":"5","BackColor":"0xFF808080","Text":"Lobby\nSN0042 \"A\"","LogFont":{"lfHeight":"28",)"
        R"("lfWidth":"0"}}]}]}]}}})");
    Json::Value parsed;
    // A backslash and a control byte must survive escaping and parse back to the same bytes.
    ASSERT_TRUE(ParseJson(BuildTextProgram("a\\b\x01"), parsed));
    EXPECT_EQ(parsed["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["Text"].asString(), "a\\b\x01");

    // 511 bytes with the terminating zero making 512.
    const size_t room = 511 - BuildTextProgram("").size();
    // room is what an empty program leaves under 511 bytes. Exactly room bytes of text fit, and
    // one more byte makes BuildTextProgram return an empty string instead of a truncated program.
    EXPECT_EQ(BuildTextProgram(std::string(room, 'x')).size(), 511u);
    EXPECT_TRUE(BuildTextProgram(std::string(room + 1, 'x')).empty());
    // A quote escapes to two bytes, so room-1 characters plus one quote already exceed the limit.
    EXPECT_TRUE(BuildTextProgram(std::string(room - 1, 'x') + "\"").empty()) << "the limit is on the escaped text";

    // Cutting keeps whole UTF-8 characters and fits.
    std::string accents;
    // Each "é" is two UTF-8 bytes, so the input is 2·room bytes. The cut must stop at a character
    // boundary: if room were 7, the result would be 6 bytes, three characters, never 7 bytes with
    // half a character.
    for (size_t i = 0; i < room; ++i)
        accents += "\xC3\xA9";
    const std::string cut = FitTextProgramText(accents);
    EXPECT_EQ(cut.size(), room - room % 2);
    EXPECT_FALSE(BuildTextProgram(cut).empty());
    // Text that already fits is returned unchanged.
    EXPECT_EQ(FitTextProgramText("short"), "short");
}

class UsbProgramFileTest : public StoreTest { };

// In the XML form the folder name has its space turned into '+', while asset file names keep their
// own names, unlike the digest names of the JSON form. Vsnmd5 and Id are both Md5OfBuffer of the
// program name. Every item gets the same fixed block, so the record's effect 2, speed 3 and 5000
// ms do not reach the XML.
TEST_F(UsbProgramFileTest, XmlFormOfAStoredProgram)
{
    const QString picture = put(QStringLiteral("data/Lumaslab/Programs/Spring Sale/assets/a b.jpg"), "abc");
    const QString video = put(QStringLiteral("data/Lumaslab/Programs/Spring Sale/assets/c.mp4"), "");
    // The fields are name, width, height, resolution text, size and items. The picture's md5 text
    // does not end up in the XML, whose MD5 element differs from it.
    ProgramRecord record{"Spring Sale", 696, 1044, {}, 0,
        {Item(picture, "stale digest", 2, 3), Item(video, "d41d8cd98f00b204e9800998ecf8427e", 0, 0, ItemVideo)}};
    // BuildUsbProgramFile looks the program up in the store by name, so the save has to succeed
    // first.
    ASSERT_TRUE(SaveProgram(record));

    const std::string nameDigest = Md5OfBuffer("Spring Sale");
    const std::string fixedItem
        = "<Version>0x00000001</Version><BackColor>0xFF000000</BackColor><Alhpa>1.000000</Alhpa><Duration>6000</"
          "Duration>"
          "<BeGlaring>0</BeGlaring><IsNeedUpdate>0</IsNeedUpdate><UpdateInterval>10000</UpdateInterval>"
          "<MirrorOrHandstand>0</MirrorOrHandstand><PlayTimes>1</PlayTimes><effect><IsStatic>0</IsStatic>"
          "<StayType>0</StayType></effect><inEffect><Type>1</Type><Time>500</Time><repeatX>1</repeatX>"
          "<repeatY>1</repeatY><IsTran>0</IsTran></inEffect><outEffect><Type>1</Type><Time>500</Time>"
          "<repeatX>1</repeatX><repeatY>1</repeatY><IsTran>1</IsTran></outEffect>";
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Programs><BePacked>1</BePacked>"
                                 "<FrameTime>60000</FrameTime><Vsnmd5>"
        + nameDigest + "</Vsnmd5><Program><Id>" + nameDigest
        + "</Id><Name>LED1</Name><Version>7536741</Version>"
          "<Information><Width>696</Width><Height>1044</Height></Information><Pages><Page>"
          "<AppointDuration>3600000</AppointDuration><LoopType>1</LoopType><BgColor>0xFF000000</BgColor>"
          "<Regions><Region><Name>File Window 1</Name><Layer>1</Layer><Rect><X>0</X><Y>0</Y><Width>696</Width>"
          "<Height>1044</Height><BorderWidth>0</BorderWidth><BorderColor>0xFFFFFF00</BorderColor></Rect><Items>"
          "<Item><Name>File1</Name><Type>2</Type>"
        + fixedItem
        + "<FileSource><IsRelative>1</IsRelative><FilePath>.\\Spring+Sale.files\\a b.jpg</FilePath>"
          "<MD5>900150983cd24fb0d6963f7d28e17f72</MD5></FileSource><ReserveAS>0</ReserveAS></Item>"
          "<Item><Name>File2</Name><Type>3</Type>"
        + fixedItem
        + "<FileSource><IsRelative>1</IsRelative><FilePath>.\\Spring+Sale.files\\c.mp4</FilePath>"
          "<MD5>d41d8cd98f00b204e9800998ecf8427e</MD5></FileSource><ReserveAS>0</ReserveAS></Item>"
          "</Items></Region></Regions></Page></Pages></Program></Programs>";
    EXPECT_EQ(BuildUsbProgramFile(QStringLiteral("Spring Sale")), expected);
    // The JSON form keeps the space.
    EXPECT_TRUE(
        ReadFile(programsPath(QStringLiteral("Spring Sale/Spring Sale.vsn"))).contains(R"(".\\Spring Sale.files\\)"));
    // An unknown name yields an empty string, not a partial document.
    EXPECT_TRUE(BuildUsbProgramFile(QStringLiteral("Not Stored")).empty());
}

TEST_F(UsbProgramFileTest, AmpersandsKeepTheXmlReadable)
{
    const QString picture = put(QStringLiteral("data/Lumaslab/Programs/Tom & Jerry/assets/a&b.jpg"), "abc");
    ASSERT_TRUE(SaveProgram({"Tom & Jerry", 1, 1, {}, 0, {Item(picture, "m")}}));
    const std::string xml = BuildUsbProgramFile(QStringLiteral("Tom & Jerry"));
    // '&' is escaped in both the folder part and the file name, and the folder's spaces still
    // become '+'.
    EXPECT_NE(xml.find("<FilePath>.\\Tom+&amp;+Jerry.files\\a&amp;b.jpg</FilePath>"), std::string::npos) << xml;
    // Vsnmd5 hashes the raw name with its '&', not the escaped text.
    EXPECT_NE(xml.find("<Vsnmd5>" + Md5OfBuffer("Tom & Jerry") + "</Vsnmd5>"), std::string::npos);
}

} // namespace
