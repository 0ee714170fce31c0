#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Clock;
struct sqlite3;

// What the watch service saw happen to a display, and the alerts it sent about it. The numbers are
// what the history database stores: they never change meaning.
enum class WatchEvent {
    Found = 1,
    Lost = 2,
    AnsweringAgain = 3,
    NotAnswering = 4,
    AddressChanged = 5,
    NameChanged = 6,
    AlertSent = 7,
    AlertFailed = 8,
};

// "found", "lost", "answering again", ...
QString WatchEventText(WatchEvent event);
std::optional<WatchEvent> WatchEventFromText(const QString& text);

// Longest texts an event keeps, in UTF-8 bytes; longer ones are cut at a character boundary, both when
// written and when read (the file may have been written by anything).
inline constexpr int kMostEventSerialBytes = 64;
inline constexpr int kMostEventNameBytes = 256;
inline constexpr int kMostEventAddressBytes = 64;
inline constexpr int kMostEventModelBytes = 64;
inline constexpr int kMostEventDetailBytes = 512;

struct HistoryEvent {
    qint64 atMs = 0; // UTC, milliseconds since 1970
    WatchEvent event = WatchEvent::Found;
    std::string sn;
    std::string name;
    std::string address;
    std::string model;
    std::string detail; // a short line: the old address, the alert's channel and why it failed, ...
    bool operator==(const HistoryEvent&) const = default;
};

struct HistoryQuery {
    std::string sn; // empty: every display
    qint64 sinceMs = 0; // events at or after this instant
    bool newestFirst = true;
    int limit = 1000; // at most kMostEventsListed
};

inline constexpr int kMostEventsListed = 100000;

// How much of a period a display was known to answer. Time before its first known state in the period is
// not counted either way, so a display first seen yesterday is not "down" for the six days before.
struct OnlineShare {
    qint64 knownMs = 0;
    qint64 onlineMs = 0;
    // 0..1; none when nothing is known of the period.
    std::optional<double> share() const;
};

// Rows deleted per transaction when old events go, so that the writer never holds the database for long.
inline constexpr int kPruneBatchRows = 500;

// The watch service's history, Lumaslab/Watch/history.sqlite3 in the data folder.
//
// The watcher is its only writer: it opens it ReadWrite, which creates the file, upgrades an older schema
// and keeps the connection. The window and the command line open it ReadOnly: that never creates or changes
// the database, and a missing one reads as empty; each query opens and closes its own connection, so a
// database begun anew meanwhile is read from then on. WAL mode lets them read while the watcher writes.
//
// Faults never reach the caller as more than a state: a database that is not one or fails its check is
// moved aside ("history.sqlite3.corrupt-<time>", with its -wal and -shm) and a new one begun (Err record);
// one from a newer version of this program is left as it is and refused (NewerVersion); a full disk, a
// folder that cannot be written or any other failure to write stops the history (Stopped) until reopen().
// Every text read back is bounded, and so is every list.
//
// Not thread-safe: one object per thread. The clock gives "now" for pruning.
class HistoryStore final {
public:
    enum class Mode { ReadWrite, ReadOnly };
    enum class State { Open, Missing, NewerVersion, Stopped };

    // mostBytes bounds the database's size (0: no bound); beyond it a write fails as on a full disk.
    HistoryStore(QString path, Mode mode, const Clock& clock, qint64 mostBytes = 0);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Open (or Missing, read-only) when events can be read and written.
    State state() const { return m_state; }
    // The sentence that says why the history is not kept; empty while it is.
    QString problem() const { return m_problem; }
    // For ReadWrite: opens again after a Stopped or NewerVersion state (the disk may have room again).
    bool reopen();

    // False when the event was not stored (the state and problem say why).
    bool add(const HistoryEvent& event);

    // The events a query selects, in its order, up to its limit.
    std::vector<HistoryEvent> events(const HistoryQuery& query);
    // The same, one at a time, for lists too long to hold: stops when `visit` returns false.
    bool visitEvents(const HistoryQuery& query, const std::function<bool(const HistoryEvent&)>& visit);
    // Each display's newest event by serial number; with statesOnly, its newest found, lost, answering
    // again or not answering.
    std::map<std::string, HistoryEvent> lastEvents(bool statesOnly);
    // How long each display (or the one named) answered between the two instants, from its found, lost,
    // answering again and not answering events; its state before `fromMs` counts from `fromMs`.
    std::map<std::string, OnlineShare> onlineShares(qint64 fromMs, qint64 toMs, const std::string& sn = {});

    // Deletes at most kPruneBatchRows events older than `days` before now, in one transaction. The number
    // deleted: fewer than a batch means none are left. The watcher calls it again between its other work.
    int pruneBatch(int days);

private:
    enum class Opening { Ready, Damaged, Refused };

    bool openWriter();
    void closeWriter();
    Opening begin(sqlite3* db);
    bool moveAside(const char* why);
    void stop(const QString& problem);
    // A failed statement: a damaged file is moved aside and begun anew (true: the caller may try once more);
    // a full disk or read-only file stops the history.
    bool failed(int code, const char* doing);
    // The connection a query uses: the writer's own, or a new read-only one (closed by the caller).
    sqlite3* readConnection();
    void doneReading(sqlite3* db, bool complete);

    QString m_path;
    Mode m_mode;
    const Clock& m_clock;
    qint64 m_mostBytes;
    sqlite3* m_db = nullptr;
    State m_state = State::Missing;
    QString m_problem;
};

QString WatchHistoryPath();
