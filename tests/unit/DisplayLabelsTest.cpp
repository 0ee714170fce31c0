// The displays' locations and tags (displays.json): the tag rules, the bounds, damaged files and records,
// and changes made at once.

#include "StoreTestFixture.h"
#include "devices/DisplayLabels.h"
#include "shell/FileUtil.h"

#include <thread>
#include <vector>

namespace {

// Fixture over StoreTest whose helpers write and inspect displays.json, and the copies set aside
// from it, under the store's data/Lumaslab/Devices folder, so each test works in the fixture's own
// store.
class DisplayLabelsTest : public StoreTest {
protected:
    QString devices() const { return path(QStringLiteral("data/Lumaslab/Devices")); }
    // Names of the copies a damaged file was moved to; the tests expect exactly one per damaged
    // load and delete it, so the next case again counts from zero.
    QStringList aside() const { return EntriesStartingWith(devices(), QStringLiteral("displays.json.corrupt-")); }
    void putStore(const QByteArray& text) { put(QStringLiteral("data/Lumaslab/Devices/displays.json"), text); }

    // Builds a change that only adds tags, leaving remove and location at their defaults.
    static DisplayLabelsChange Adding(const QStringList& tags)
    {
        DisplayLabelsChange change;
        change.add = tags;
        return change;
    }
};

TEST_F(DisplayLabelsTest, TagsAreTrimmedFoldedWithoutCaseAndKeptInOrder)
{
    EXPECT_TRUE(LoadDisplayLabels().empty());
    DisplayLabels now;
    // Four entries become three: "  window " is trimmed, "WINDOW" folds onto it so the first
    // spelling stays, and commas and quotes are ordinary tag text.
    ASSERT_EQ(ChangeDisplayLabels("LX1", Adding({QStringLiteral("  window "), QStringLiteral("Ground floor"),
                                                   QStringLiteral("WINDOW"), QStringLiteral("a, \"b\"")}),
                  &now),
        QString());
    EXPECT_EQ(now.tags, (QStringList{QStringLiteral("window"), QStringLiteral("Ground floor"), QStringLiteral("a, \"b\"")}));

    DisplayLabelsChange change;
    // Removal ignores case like adding does, and removing a tag that is not there is ignored
    // instead of failing the change.
    change.remove = {QStringLiteral("GROUND FLOOR"), QStringLiteral("not there")};
    change.location = QStringLiteral("  Lobby, left ");
    ASSERT_EQ(ChangeDisplayLabels("LX1", change), QString());
    // The file is compact JSON with a closing newline and the location trimmed; the quotes inside
    // the tag are escaped once by JSON and again by the C++ literal.
    EXPECT_EQ(ReadFile(DisplayLabelsPath()),
        "{\"displays\":{\"LX1\":{\"location\":\"Lobby, left\",\"tags\":[\"window\",\"a, \\\"b\\\"\"]}}}\n");
    EXPECT_TRUE(LoadDisplayLabels().at("LX1").hasTag(QStringLiteral("Window")));

    // Nothing left: the record goes.
    change = {};
    change.remove = {QStringLiteral("window"), QStringLiteral("A, \"B\"")};
    change.location = QString();
    ASSERT_EQ(ChangeDisplayLabels("LX1", change), QString());
    EXPECT_EQ(ReadFile(DisplayLabelsPath()), "{\"displays\":{}}\n");
}

TEST_F(DisplayLabelsTest, ChangesBeyondTheBoundsAreRefusedWithASentenceAndWriteNothing)
{
    QStringList many;
    // Exactly 256 tags are accepted, so the first case below is one over the limit; the file
    // written here is the reference each refusal must leave byte for byte.
    for (int i = 0; i < 256; ++i)
        many << QStringLiteral("t%1").arg(i);
    ASSERT_EQ(ChangeDisplayLabels("LX1", Adding(many)), QString());
    const QByteArray before = ReadFile(DisplayLabelsPath());

    DisplayLabelsChange longLocation;
    longLocation.location = QString(257, u'x');
    const struct {
        const char* name;
        std::string sn;
        DisplayLabelsChange change;
        const char* sentence;
    } cases[] = {
        {"tag 257", "LX1", Adding({QStringLiteral("one more")}), "A display takes at most 256 tags; this one would have 257."},
        {"65 characters", "LX2", Adding({QString(65, u'x')}), "is longer than 64 characters."},
        {"empty", "LX2", Adding({QStringLiteral("  ")}), "A tag is empty."},
        {"line break", "LX2", Adding({QStringLiteral("a\nb")}), "A tag holds no control characters"},
        {"location", "LX2", longLocation, "A location takes at most 256 characters."},
        {"serial", "", Adding({QStringLiteral("x")}), "is not a display's serial number."},
    };
    for (const auto& c : cases) {
        // Each refusal returns a sentence containing the expected text, and the file must stay
        // unchanged.
        EXPECT_TRUE(ChangeDisplayLabels(c.sn, c.change).contains(QLatin1String(c.sentence))) << c.name;
        EXPECT_EQ(ReadFile(DisplayLabelsPath()), before) << c.name;
    }
    // 64 characters, counted as people count them (each of these takes two UTF-16 units), are a tag.
    EXPECT_EQ(ChangeDisplayLabels("LX2", Adding({QString::fromUcs4(std::u32string(64, U'\U0001F600').c_str())})),
        QString());
}

TEST_F(DisplayLabelsTest, ADamagedFileIsMovedAsideAndADamagedRecordAloneIsSkippedButKept)
{
    const QByteArray damagedFiles[] = {
        "",
        "{\"displays\":",
        "[]",
        "{\"displays\":[]}",
        "{\"other\":{}}",
        QByteArray("\xff\xfe\x00{", 4),
        "{\"displays\":{\"LX1\":{\"tags\":[\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"]}}}",
    };
    // Each damaged form, including one with a 4 MiB tag, loads as no labels and is moved aside
    // unchanged to one copy, which is then deleted so the next pass again expects exactly one.
    for (const QByteArray& text : damagedFiles) {
        putStore(text);
        EXPECT_TRUE(LoadDisplayLabels().empty()) << text.left(30).toStdString();
        ASSERT_EQ(aside().size(), 1) << text.left(30).toStdString();
        EXPECT_EQ(ReadFile(devices() + u'/' + aside()[0]), text);
        QFile::remove(devices() + u'/' + aside()[0]);
    }

    // One record beyond the bounds or of another form: the others read, the file stays as it is.
    QByteArray tooMany = "[";
    // Builds a JSON array of 257 tags, "t0" to "t256", one above the per-display limit.
    for (int i = 0; i < 257; ++i)
        tooMany += (i ? ",\"t" : "\"t") + QByteArray::number(i) + '"';
    tooMany += ']';
    const QByteArray damagedRecords[] = {
        "{\"tags\":" + tooMany + "}",
        "{\"tags\":[\"" + QByteArray(65, 'x') + "\"]}",
        "{\"tags\":[7]}",
        "{\"tags\":\"window\"}",
        "{\"location\":[]}",
        "{\"location\":\"" + QByteArray(257, 'x') + "\"}",
        "\"window\"",
    };
    for (const QByteArray& record : damagedRecords) {
        // LX2 is readable but uneven: " A " trims and folds onto "a" and the empty tag is dropped,
        // so it reads as the single tag "a".
        const QByteArray text = "{\"displays\":{\"LX1\":" + record + ",\"LX2\":{\"location\":\"Hall\",\"tags\":[\"a\",\" A \",\"\"]}}}";
        putStore(text);
        const auto labels = LoadDisplayLabels();
        EXPECT_EQ(labels.count("LX1"), 0u) << record.left(40).toStdString();
        ASSERT_EQ(labels.count("LX2"), 1u) << record.left(40).toStdString();
        EXPECT_EQ(labels.at("LX2").tags, QStringList{QStringLiteral("a")});
        EXPECT_TRUE(aside().isEmpty());
        EXPECT_EQ(ReadFile(DisplayLabelsPath()), text);

        // Another display's change keeps the damaged record as it was.
        ASSERT_EQ(ChangeDisplayLabels("LX3", Adding({QStringLiteral("b")})), QString());
        EXPECT_TRUE(ReadFile(DisplayLabelsPath()).contains(QByteArray("\"LX1\":").append(record))) << record.left(40).toStdString();
        EXPECT_TRUE(aside().isEmpty());

        // Its own change replaces it, once the whole file is kept aside.
        DisplayLabels now;
        // Changing the damaged display itself first keeps the whole file in one aside copy, whose
        // text still holds the old record, then writes LX1 fresh with only the new tag.
        ASSERT_EQ(ChangeDisplayLabels("LX1", Adding({QStringLiteral("c")}), &now), QString());
        EXPECT_EQ(now.tags, QStringList{QStringLiteral("c")});
        ASSERT_EQ(aside().size(), 1);
        EXPECT_TRUE(ReadFile(devices() + u'/' + aside()[0]).contains(QByteArray("\"LX1\":").append(record)));
        QFile::remove(devices() + u'/' + aside()[0]);
    }
    // A skipped damaged record is logged under its display's serial number.
    EXPECT_TRUE(logText().contains("Display labels of \"LX1\" damaged, read as none"));
}

// Two writers at once, as the window and the command line may be: neither loses the other's tags.
TEST_F(DisplayLabelsTest, ChangesMadeAtOnceAllStay)
{
    constexpr int kEach = 20;
    std::vector<std::thread> writers;
    // Each thread makes 20 separate changes to its own display; a final count of 20 for each shows
    // that no write from one thread dropped tags written by the other.
    for (const char* sn : {"LX1", "LX2"}) {
        writers.emplace_back([sn] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_EQ(ChangeDisplayLabels(sn, Adding({QStringLiteral("t%1").arg(i)})), QString());
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const auto labels = LoadDisplayLabels();
    EXPECT_EQ(labels.at("LX1").tags.size(), kEach);
    EXPECT_EQ(labels.at("LX2").tags.size(), kEach);
}

} // namespace
