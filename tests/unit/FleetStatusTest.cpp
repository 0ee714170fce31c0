// The fleet's rows: which displays are known, their texts, and the CSV and JSON exports.

#include "StoreTestFixture.h"
#include "devices/DeviceItem.h"
#include "devices/FleetExport.h"
#include "devices/FleetStatus.h"
#include "shell/FileUtil.h"
#include "shell/JsonUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Builds a discovery record with a fixed model, a name made from the serial number and, unless
// told otherwise, a found action.
DeviceInfo Notice(const char* sn, const char* ip, int action = ActionFound)
{
    DeviceInfo record;
    record.sn = sn;
    record.ip = ip;
    record.name = std::string("Name of ") + sn;
    record.model = "LX-A1";
    record.action = action;
    return record;
}

// Zero has no sign; otherwise the text shows the largest nonzero unit and the next one down,
// leaving that one out when zero: -250 gives -4 min 10 s, 2 h 4 min 30 s loses its seconds, 7200
// gives +2 h and 1 d 59 s gives +1 d.
TEST(FleetStatusTest, ClockOffsetTexts)
{
    const struct {
        std::optional<long long> seconds;
        const char* text;
    } cases[] = {
        {std::nullopt, "unknown"},
        {0, "0 s"},
        {3, "+3 s"},
        {-59, "-59 s"},
        {60, "+1 min"},
        {-250, "-4 min 10 s"},
        {-(2 * 3600 + 4 * 60 + 30), "-2 h 4 min"},
        {7200, "+2 h"},
        {3 * 86400 + 3600 + 5, "+3 d 1 h"},
        {86400 + 59, "+1 d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockOffsetText(c.seconds), QLatin1String(c.text)) << c.text;
}

// Every source adds a display once, by serial number; discovery's word on a display wins over a store's.
TEST(FleetStatusTest, TheRosterHoldsEachDisplayOnce)
{
    const QDateTime morning(QDate(2024, 2, 20), QTime(10, 0));
    FleetRoster roster;
    // The address is known before any serial number, so its row comes first and is taken over by
    // LX3 when discovery reports that address.
    roster.addAddress("192.168.5.20");
    roster.notice(Notice("LX1", "192.168.77.10"), morning);
    roster.notice(Notice("LX3", "192.168.5.20"), morning); // the remembered address, now named
    DeviceInfo member = Notice("LX1", "192.168.77.99");
    member.name = "Stored name";
    // The stored copy of LX1 has another address and name; since discovery already reported LX1,
    // the row keeps the discovered address and name.
    roster.addStored(member);
    roster.addStored(Notice("LX2", "192.168.77.11"));
    roster.addAddress("192.168.77.11");
    roster.notice(Notice("LX2", "192.168.77.11", ActionLost), morning.addSecs(3600));
    // Labels for LX9, which no other source knows, still add a row, one with no address.
    roster.setLabels({{"LX2", {QStringLiteral("Hall"), {QStringLiteral("window")}}},
        {"LX9", {QString(), {QStringLiteral("Window")}}}});

    const std::vector<FleetRow>& rows = roster.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sn, "LX3");
    EXPECT_EQ(rows[0].address, "192.168.5.20");
    EXPECT_EQ(rows[1].sn, "LX1");
    EXPECT_EQ(rows[1].address, "192.168.77.10");
    EXPECT_EQ(rows[1].name, "Name of LX1");
    EXPECT_EQ(rows[1].lastSeen, morning);
    EXPECT_EQ(rows[2].state, FleetState::Lost);
    // On the day of the reference time only the clock time is shown; a day later the date is
    // added.
    EXPECT_EQ(FleetStateText(rows[2], morning), QStringLiteral("Lost since 11:00"));
    EXPECT_EQ(FleetStateText(rows[2], morning.addDays(1)), QStringLiteral("Lost since 2024-02-20 11:00"));
    EXPECT_EQ(rows[3].sn, "LX9");
    EXPECT_TRUE(rows[3].address.empty());

    // The tag query is trimmed and matched without case, so it finds both "window" and "Window".
    const std::vector<FleetRow> tagged = RowsWithTag(rows, QStringLiteral(" WINDOW "));
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0].sn, "LX2");
    EXPECT_EQ(tagged[1].sn, "LX9");

    // The filter box looks at name, serial number, address, location and tags.
    const struct {
        const char* text;
        std::vector<std::string> serials;
    } filters[] = {
        {"", {"LX3", "LX1", "LX2", "LX9"}},
        {"name of lx1", {"LX1"}},
        {"lx3", {"LX3"}},
        {"5.20", {"LX3"}},
        {" hall", {"LX2"}},
        {"WIND", {"LX2", "LX9"}},
        {"nowhere", {}},
    };
    // Matching ignores case and finds parts of a field, and the query is trimmed, as " hall"
    // matching "Hall" shows; an empty query keeps every row in roster order.
    for (const auto& f : filters) {
        std::vector<std::string> matched;
        for (const FleetRow& row : rows) {
            if (FleetRowMatches(row, QString::fromUtf8(f.text)))
                matched.push_back(row.sn);
        }
        EXPECT_EQ(matched, f.serials) << f.text;
    }
}

// A read that did not answer never passes the last values off as fresh: the state says so, the values keep
// their own time.
TEST(FleetStatusTest, AReadWithoutAnswerKeepsTheValuesWithTheirTime)
{
    const QDateTime first(QDate(2024, 2, 20), QTime(10, 0));
    FleetRow row;
    LightStatus read;
    read.answered = true;
    read.brightness = 40;
    read.readAt = first;
    ApplyLightStatus(row, read);
    EXPECT_EQ(row.state, FleetState::Online);

    LightStatus silent;
    silent.readAt = first.addSecs(60);
    // A read without an answer brings no values; the row turns NotAnswering, but brightness,
    // readAt and lastSeen stay at the first read's.
    ApplyLightStatus(row, silent);
    EXPECT_EQ(row.state, FleetState::NotAnswering);
    EXPECT_EQ(row.brightness, 40);
    EXPECT_EQ(row.readAt, first);
    EXPECT_EQ(row.lastSeen, first);
}

// The main window's refresh fills a row that holds nothing yet, with its time: never one that did not answer
// in full, never over the row's own read, never a lost display's.
TEST(FleetStatusTest, ARefreshFillsOnlyARowWithoutValues)
{
    const QDateTime morning(QDate(2024, 2, 20), QTime(10, 0));
    DeviceItem refreshed;
    refreshed.sn = "LX1";
    refreshed.brightness = 70;
    refreshed.inputMode = 2;
    refreshed.programs
        = {{"lan", "Default", "Default.vsn", 0, {}, false, true}, {"lan", "Sale", "Sale.vsn", 0, {}, true}};
    refreshed.statusReadAt = morning;
    refreshed.clockOffsetSeconds = -3;

    FleetRow row;
    row.sn = "LX1";
    row.lastSeen = morning.addSecs(-5);
    // The row held no values, so the refresh fills them, maps input mode 2 to Hdmi and moves
    // lastSeen from five seconds earlier to the refresh time.
    ASSERT_TRUE(ApplyRefreshedStatus(row, refreshed));
    EXPECT_EQ(row.state, FleetState::Online);
    EXPECT_EQ(row.brightness, 70);
    EXPECT_EQ(row.input, FleetInput::Hdmi);
    EXPECT_EQ(row.playing, "Sale");
    EXPECT_EQ(row.clockOffsetSeconds, -3);
    EXPECT_FALSE(row.colorTemperature) << "the refresh does not read it";
    EXPECT_EQ(row.readAt, morning);
    EXPECT_EQ(row.lastSeen, morning);

    // A null statusReadAt marks a refresh that did not answer, even though the other values are
    // still present.
    DeviceItem failed = refreshed; // the values a refresh that did not answer leaves in the record
    failed.statusReadAt = QDateTime();
    FleetRow ownRead;
    ownRead.sn = "LX1";
    ownRead.brightness = 40;
    ownRead.readAt = morning.addSecs(-60);
    FleetRow lost;
    lost.sn = "LX1";
    lost.state = FleetState::Lost;
    const struct {
        const char* what;
        FleetRow row;
        // A reference to the records declared above, which outlive the loop.
        const DeviceItem& record;
    } untouched[] = {
        {"a refresh that did not answer", FleetRow{}, failed},
        {"the row's own read", ownRead, refreshed},
        {"a lost display", lost, refreshed},
    };
    // Each case runs on a copy, so a false return must leave brightness, state and readAt equal to
    // the original's.
    for (const auto& c : untouched) {
        FleetRow after = c.row;
        EXPECT_FALSE(ApplyRefreshedStatus(after, c.record)) << c.what;
        EXPECT_EQ(after.brightness, c.row.brightness) << c.what;
        EXPECT_EQ(after.state, c.row.state) << c.what;
        EXPECT_EQ(after.readAt, c.row.readAt) << c.what;
    }
}

class FleetExportTest : public StoreTest {
protected:
    // Two rows: one with every value set, including quotes, commas and a line break in text fields
    // and a +01:00 zone, and one with only a serial number and an address.
    static std::vector<FleetRow> Rows()
    {
        FleetRow online;
        online.sn = "LX1";
        online.name = "Lobby \"east\"";
        online.model = "LX-A1";
        online.address = "192.168.77.10";
        online.labels = {QStringLiteral("Floor 2\nleft"), {QStringLiteral("window, front"), QStringLiteral("a\"b")}};
        online.state = FleetState::Online;
        online.lastSeen = QDateTime(QDate(2024, 2, 20), QTime(10, 0, 5), QTimeZone(3600));
        online.readAt = online.lastSeen;
        online.brightness = 40;
        online.colorTemperature = 6500;
        online.input = FleetInput::Hdmi;
        online.playing = "Spring";
        online.clockOffsetSeconds = -124;
        FleetRow silent;
        silent.sn = "LX2";
        silent.address = "192.168.77.11";
        return {online, silent};
    }
};

TEST_F(FleetExportTest, CsvQuotesWhatItMustAndEndsLinesWithCrLf)
{
    // Fields holding a quote, comma or line break are quoted with inner quotes doubled, tags share
    // one cell separated by a line break, times keep their offset, and the row with no values has
    // empty cells and reads as not answering.
    EXPECT_EQ(FleetCsv(Rows()),
        "name,location,tags,model,sn,address,status,lastSeen,brightness,colorTemperature,input,playing,"
        "clockOffsetSeconds,readAt\r\n"
        "\"Lobby \"\"east\"\"\",\"Floor 2\nleft\",\"window, front\na\"\"b\",LX-A1,LX1,192.168.77.10,online,"
        "2024-02-20T10:00:05+01:00,40,6500,hdmi,Spring,-124,2024-02-20T10:00:05+01:00\r\n"
        ",,,,LX2,192.168.77.11,not answering,,,,,,,\r\n");
}

TEST_F(FleetExportTest, JsonHasEveryFieldAndNullForWhatIsNotKnown)
{
    const QJsonArray rows = QJsonDocument::fromJson(FleetJson(Rows())).array();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject online = rows[0].toObject();
    EXPECT_EQ(online.value(u"tags").toArray(), (QJsonArray{QStringLiteral("window, front"), QStringLiteral("a\"b")}));
    EXPECT_EQ(online.value(u"clockOffsetSeconds").toInt(), -124);
    EXPECT_EQ(online.value(u"readAt").toString(), QStringLiteral("2024-02-20T10:00:05+01:00"));
    const QJsonObject silent = rows[1].toObject();
    // The empty row still has 14 keys, as many as the CSV header has columns, with null for each
    // unknown value checked below.
    EXPECT_EQ(silent.keys().size(), 14);
    for (const char* key : {"brightness", "colorTemperature", "input", "playing", "clockOffsetSeconds", "readAt", "lastSeen"})
        EXPECT_TRUE(silent.value(QLatin1String(key)).isNull()) << key;
    EXPECT_EQ(silent.value(u"status").toString(), QStringLiteral("not answering"));
}

// A folder that cannot be written says so and keeps nothing there, not even a part. (A path below a file
// fails for root as well, who writes into read-only folders.)
TEST_F(FleetExportTest, AnExportThatCannotBeWrittenLeavesNothing)
{
    // Two targets that cannot be written: one beneath an existing file and one in a folder that
    // does not exist.
    const QString folder = path(QStringLiteral("exports"));
    put(QStringLiteral("exports/not-a-folder"), "x");
    for (const QString& target : QStringList{folder + QStringLiteral("/not-a-folder/fleet.csv"), folder + QStringLiteral("/gone/fleet.csv")}) {
        EXPECT_EQ(WriteFleetExport(target, FleetCsv(Rows())),
            QStringLiteral("The fleet status could not be written to ") + target
                + QStringLiteral("; nothing was written there."));
        // Hidden entries are listed too, so any leftover temporary or partial file would show
        // here.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("not-a-folder")});
    }
    // A writable target returns an empty message and holds exactly the given bytes.
    EXPECT_EQ(WriteFleetExport(path(QStringLiteral("fleet.json")), FleetJson(Rows())), QString());
    EXPECT_EQ(ReadFile(path(QStringLiteral("fleet.json"))), FleetJson(Rows()));
}

} // namespace
