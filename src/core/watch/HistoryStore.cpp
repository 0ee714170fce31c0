/*
 * Keeps watch events in an SQLite database, with one writer and any number of readers. In
 * ReadWrite mode one connection is opened at construction. That connection's file is
 * integrity-checked, switched to WAL, size-capped and migrated. A damaged file is moved aside
 * together with its -wal/-shm files, and a new one is begun. In ReadOnly mode each query opens a
 * fresh read-only connection, never creates the file, and closes it in doneReading. Failures set a
 * problem text, logged once per distinct text. The queries list events, give each display's newest
 * event, measure the share of a period each display answered, and prune old rows in batches.
 */
#include "HistoryStore.h"

#include "shell/Clock.h"
#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// Long enough for a reader to finish a query; the watcher's own writes are single short statements.
constexpr int kBusyTimeoutMs = 2000;
// Far more displays than one computer watches; only a hostile file holds more.
constexpr int kMostDisplays = 100000;

// Both text lookups scan this table. ReadEvent accepts stored kinds from 1 up to the table's size.
constexpr std::array<std::pair<WatchEvent, const char16_t*>, 8> kEventTexts{{
    {WatchEvent::Found, u"found"},
    {WatchEvent::Lost, u"lost"},
    {WatchEvent::AnsweringAgain, u"answering again"},
    {WatchEvent::NotAnswering, u"not answering"},
    {WatchEvent::AddressChanged, u"address changed"},
    {WatchEvent::NameChanged, u"name changed"},
    {WatchEvent::AlertSent, u"alert sent"},
    {WatchEvent::AlertFailed, u"alert failed"},
}};

// The schema, one step per version; a database at version N has had the first N steps. A step is only
// ever added, never changed, so that every older database reaches the same schema.
constexpr const char* kMigrations[] = {
    "CREATE TABLE events(id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " sn TEXT NOT NULL, name TEXT NOT NULL, address TEXT NOT NULL, model TEXT NOT NULL, detail TEXT NOT NULL);"
    "CREATE INDEX events_by_display ON events(sn, at_ms);"
    "CREATE INDEX events_by_time ON events(at_ms);",
};
// The schema version is the number of steps, so adding a step to kMigrations raises it.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// The events that say whether a display answers, as the SQL of a list of their numbers.
#define LUMASLAB_STATE_KINDS "(1, 2, 3, 4)"

// In onlineShares, every state event other than these counts as offline time.
bool IsOnline(WatchEvent event)
{
    return event == WatchEvent::Found || event == WatchEvent::AnsweringAgain;
}

// Cuts at mostBytes, then backs up over UTF-8 continuation bytes so that no character is split.
// With mostBytes 3 and "ab" followed by a two-byte "é" and "c", text[3] is a continuation byte, so
// cut becomes 2 and the result is "ab". text[cut] is in range because the text is longer than
// mostBytes.
std::string Bounded(std::string_view text, int mostBytes)
{
    if (text.size() <= static_cast<std::size_t>(mostBytes))
        return std::string(text);
    std::size_t cut = static_cast<std::size_t>(mostBytes);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

// Owns one prepared statement and finalizes it on destruction. m_code holds the result of the
// prepare or of the latest step, for the caller's error handling.
class Statement final {
public:
    Statement(sqlite3* db, const char* sql)
    {
        m_code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
        m_prepared = m_code == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_prepared; }
    int code() const { return m_code; }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries, such as the ones from
        // Bounded in add, may go away right after binding.
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int step()
    {
        m_code = sqlite3_step(m_statement);
        return m_code;
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column, int mostBytes) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        // A NULL column reads as an empty string. Stored values are bounded again on reading, so
        // an oversized value in the file is cut.
        return bytes ? Bounded(std::string_view(bytes, static_cast<std::size_t>(size)), mostBytes) : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code;
    bool m_prepared;
};

// One statement run for its effect. SQLITE_OK or the failure.
int Run(sqlite3* db, const char* sql)
{
    // sqlite3_exec runs every statement in the text, which is how a migration step can hold
    // several CREATE statements.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A pragma's single answer; false when it failed, with the code in `code`.
bool AskPragma(sqlite3* db, const char* sql, std::string& answer, int& code)
{
    Statement statement(db, sql);
    code = statement.code();
    if (!statement.prepared())
        return false;
    // A statement that returns no row still counts as success, and it leaves answer as it was.
    code = statement.step();
    if (code != SQLITE_ROW)
        return code == SQLITE_DONE;
    answer = statement.text(0, 256);
    code = SQLITE_OK;
    return true;
}

// A file that does not even begin as a database is moved aside before SQLite opens it, while any log
// beside it is still as it was (SQLite may discard a log it cannot match to its database).
bool IsPlainlyNoDatabase(const QString& path)
{
    QFile file(path);
    // Missing and empty files are left to SQLite, which begins an empty file as a new database.
    if (!QFileInfo(path).isFile() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than 16 bytes reads fewer bytes and so never matches the header.
    return file.read(16) != QByteArray("SQLite format 3\0", 16);
}

bool IsDamage(int code)
{
    // Extended result codes keep their primary code in the low byte, so the mask catches every
    // variant of the two damage codes.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Columns in the order ReadEvent takes them.
#define LUMASLAB_EVENT_COLUMNS "e.at_ms, e.kind, e.sn, e.name, e.address, e.model, e.detail"

// False for a row of a kind this version does not know (a newer program wrote it).
bool ReadEvent(const Statement& row, HistoryEvent& event)
{
    // The kind is checked before any other column is read, so unknown rows cost nothing more.
    const qint64 kind = row.integer(1);
    if (kind < 1 || kind > static_cast<qint64>(kEventTexts.size()))
        return false;
    event.atMs = row.integer(0);
    event.event = static_cast<WatchEvent>(kind);
    event.sn = row.text(2, kMostEventSerialBytes);
    event.name = row.text(3, kMostEventNameBytes);
    event.address = row.text(4, kMostEventAddressBytes);
    event.model = row.text(5, kMostEventModelBytes);
    event.detail = row.text(6, kMostEventDetailBytes);
    return true;
}

} // namespace

QString WatchEventText(WatchEvent event)
{
    for (const auto& [value, text] : kEventTexts) {
        if (value == event)
            return QString::fromUtf16(text);
    }
    return {};
}

std::optional<WatchEvent> WatchEventFromText(const QString& text)
{
    for (const auto& [value, name] : kEventTexts) {
        if (text == QStringView(name))
            return value;
    }
    return std::nullopt;
}

std::optional<double> OnlineShare::share() const
{
    // With no known time there is no share, which also avoids dividing by zero.
    if (knownMs <= 0)
        return std::nullopt;
    return static_cast<double>(onlineMs) / static_cast<double>(knownMs);
}

QString WatchHistoryPath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Watch), QStringLiteral("history.sqlite3"));
}

HistoryStore::HistoryStore(QString path, Mode mode, const Clock& clock, qint64 mostBytes)
    : m_path(std::move(path)),
      m_mode(mode),
      m_clock(clock),
      m_mostBytes(mostBytes)
{
    // A reader opens nothing here; the state only records whether the file exists now.
    if (m_mode == Mode::ReadWrite)
        openWriter();
    else
        m_state = QFileInfo::exists(m_path) ? State::Open : State::Missing;
}

HistoryStore::~HistoryStore()
{
    closeWriter();
}

bool HistoryStore::reopen()
{
    // Readers open a connection per query, so for them there is nothing to reopen.
    return m_mode == Mode::ReadWrite ? openWriter() : true;
}

void HistoryStore::closeWriter()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void HistoryStore::stop(const QString& problem)
{
    closeWriter();
    m_state = State::Stopped;
    // Repeating the same problem logs it only once.
    if (problem != m_problem)
        LogErr("History not kept: ", ToUtf8(problem));
    m_problem = problem;
}

bool HistoryStore::openWriter()
{
    closeWriter();
    m_problem.clear();
    m_state = State::Stopped;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        stop(QStringLiteral("The folder of the history database cannot be made: ") + QFileInfo(m_path).absolutePath());
        return false;
    }
    if (IsPlainlyNoDatabase(m_path) && !moveAside("it is not a database"))
        return false;
    // A second try after a damaged file has been moved aside; a new file that fails too is not moved again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // NOMUTEX turns off SQLite's per-connection locking, so this connection must not be used
        // by two threads at once.
        const int code = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // A failed open may still leave a handle in m_db; stop closes it through closeWriter.
        if (code != SQLITE_OK) {
            stop(QStringLiteral("The history database %1 cannot be opened: %2")
                     .arg(m_path, QString::fromUtf8(sqlite3_errstr(code))));
            return false;
        }
        const Opening opening = begin(m_db);
        if (opening == Opening::Ready) {
            m_state = State::Open;
            return true;
        }
        // Refused has already stopped the store and set the problem inside begin.
        if (opening == Opening::Refused)
            return false;
        if (attempt == 1) {
            stop(QStringLiteral("The history database %1 was begun anew and is still not usable.").arg(m_path));
            return false;
        }
        if (!moveAside("it is not a history database this program can read"))
            return false;
    }
    return false;
}

// The opened database checked, set up and brought to this version's schema. Refused leaves the state and
// the problem set and the connection closed; Damaged leaves the moving aside to the caller.
HistoryStore::Opening HistoryStore::begin(sqlite3* db)
{
    // Writes wait up to kBusyTimeoutMs for a reader's lock instead of failing at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Damage codes go back to openWriter, which moves the file aside; every other failure stops
    // the store.
    const auto trouble = [this](int code, const char* doing) {
        if (IsDamage(code))
            return Opening::Damaged;
        stop(QStringLiteral("The history database %1 cannot be used (%2): %3")
                 .arg(m_path, QString::fromUtf8(doing), QString::fromUtf8(sqlite3_errstr(code))));
        return Opening::Refused;
    };
    std::string answer;
    int code = SQLITE_OK;
    // quick_check(1) returns at most one row, and that row is "ok" when nothing is wrong. A file
    // that is not a database fails with a damage code.
    if (!AskPragma(db, "PRAGMA quick_check(1)", answer, code))
        return trouble(code, "checking it");
    if (answer != "ok")
        return Opening::Damaged;
    std::string version;
    std::string tables;
    // The table count tells a fresh empty file (0) apart from one that already holds tables.
    if (!AskPragma(db, "PRAGMA user_version", version, code)
        || !AskPragma(db, "SELECT count(*) FROM sqlite_master", tables, code))
        return trouble(code, "reading its version");
    // The leading "0" keeps stoll from throwing on an empty answer; "0" followed by "3" reads as
    // 3.
    if (std::stoll("0" + version) > kSchemaVersion) {
        // The connection closes and the file is left untouched; m_state NewerVersion tells callers
        // why.
        closeWriter();
        m_state = State::NewerVersion;
        m_problem = QStringLiteral("The history database %1 was made by a newer version of this program (schema %2; "
                                   "this one knows up to %3); it is left as it is, and no history is kept.")
                        .arg(m_path, QString::fromStdString(version))
                        .arg(kSchemaVersion);
        LogErr("History not kept: ", ToUtf8(m_problem));
        return Opening::Refused;
    }
    // Tables without a version: a database some other program made, not ours to change.
    if (version == "0" && tables != "0")
        return Opening::Damaged;
    // journal_mode answers with the mode now in effect; any answer other than "wal" is reported as
    // a read-only failure.
    if (!AskPragma(db, "PRAGMA journal_mode=WAL", answer, code))
        return trouble(code, "turning on its write-ahead log");
    if (answer != "wal")
        return trouble(SQLITE_READONLY, "turning on its write-ahead log");
    // Safe with WAL (a crash may lose the last events, never the database) and spares a disk flush per event.
    Run(db, "PRAGMA synchronous=NORMAL");
    std::string pageSize;
    // Capping the page count bounds the file's size, and inserts beyond it fail with SQLITE_FULL,
    // which failed reports. For example, 10485760 bytes with 4096-byte pages gives 2560 pages. The
    // 512 floor covers a zero or empty page size, and at least one page is kept.
    if (m_mostBytes > 0 && AskPragma(db, "PRAGMA page_size", pageSize, code)) {
        const qint64 pages = std::max<qint64>(1, m_mostBytes / std::max<qint64>(512, std::stoll("0" + pageSize)));
        Run(db, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
    }
    // Each step and its user_version change commit together, so a crash leaves either both or
    // neither. A database at version 0 with kSchemaVersion 1 runs step 1 only.
    for (int step = static_cast<int>(std::stoll("0" + version)) + 1; step <= kSchemaVersion; ++step) {
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(step);
        code = Run(db, "BEGIN IMMEDIATE");
        if (code == SQLITE_OK)
            code = Run(db, kMigrations[step - 1]);
        if (code == SQLITE_OK)
            code = Run(db, setVersion.c_str());
        if (code == SQLITE_OK)
            code = Run(db, "COMMIT");
        if (code != SQLITE_OK) {
            // Rolling back keeps a half-applied step out of the file; trouble then decides between
            // damage and refusal.
            Run(db, "ROLLBACK");
            return trouble(code, "bringing its schema up to date");
        }
    }
    return Opening::Ready;
}

bool HistoryStore::moveAside(const char* why)
{
    closeWriter();
    // An empty result means the file could not be moved, and the store stops.
    const QString aside = MoveAside(m_path);
    if (aside.isEmpty()) {
        stop(QStringLiteral("The history database %1 is damaged and cannot be moved aside.").arg(m_path));
        return false;
    }
    // SQLite finds a database's log by its name, so the two stay together under the new one.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // A log that cannot be renamed is deleted, so that it is never applied to the new database
        // at the old path.
        if (QFileInfo::exists(m_path + suffix) && !QDir().rename(m_path + suffix, aside + suffix))
            QFile::remove(m_path + suffix);
    }
    LogErr("History database damaged (", why, "), moved aside to ", ToUtf8(aside), "; a new one is begun");
    return true;
}

// Returns true only when a damaged writer's file was moved aside and reopened, which lets add try
// once more. A reader is marked Stopped, but its next query opens a fresh connection. A busy
// writer keeps its connection and loses just this event. A full disk or any other failure stops
// the writer.
bool HistoryStore::failed(int code, const char* doing)
{
    const int primary = code & 0xff;
    // A reader never sets m_db, so it reports the code's generic text.
    const QString reason = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    if (m_mode == Mode::ReadOnly) {
        const QString problem = QStringLiteral("The history database %1 cannot be read: %2").arg(m_path, reason);
        if (problem != m_problem)
            LogErr("History not read while ", doing, ": ", ToUtf8(problem));
        m_problem = problem;
        m_state = State::Stopped;
        return false;
    }
    if (IsDamage(code)) {
        return moveAside(doing) && openWriter();
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        LogErr("History busy while ", doing, ": ", ToUtf8(reason));
        return false;
    }
    if (primary == SQLITE_FULL)
        stop(QStringLiteral("The history database %1 cannot grow: the disk is full or the database has reached its "
                            "size limit.")
                 .arg(m_path));
    else
        stop(QStringLiteral("The history database %1 cannot be written while %2: %3")
                 .arg(m_path, QString::fromUtf8(doing), reason));
    return false;
}

bool HistoryStore::add(const HistoryEvent& event)
{
    // One try more when the database turned out damaged and has been begun anew.
    for (int attempt = 0; attempt < 2 && m_db && m_state == State::Open; ++attempt) {
        Statement insert(m_db,
            "INSERT INTO events(at_ms, kind, sn, name, address, model, detail) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (insert.prepared()) {
            insert.bind(1, event.atMs);
            insert.bind(2, static_cast<qint64>(event.event));
            // Values are bounded with the same limits that ReadEvent uses, so stored text never
            // exceeds them.
            insert.bind(3, Bounded(event.sn, kMostEventSerialBytes));
            insert.bind(4, Bounded(event.name, kMostEventNameBytes));
            insert.bind(5, Bounded(event.address, kMostEventAddressBytes));
            insert.bind(6, Bounded(event.model, kMostEventModelBytes));
            insert.bind(7, Bounded(event.detail, kMostEventDetailBytes));
            if (insert.step() == SQLITE_DONE)
                return true;
        }
        // A failed prepare also reaches failed, with the prepare's result code.
        if (!failed(insert.code(), "adding an event"))
            return false;
    }
    return false;
}

sqlite3* HistoryStore::readConnection()
{
    // The writer reads through its own connection, and only while it is open.
    if (m_mode == Mode::ReadWrite)
        return m_state == State::Open ? m_db : nullptr;
    // Never creates the file; a missing one is an empty history.
    if (!QFileInfo::exists(m_path)) {
        m_state = State::Missing;
        return nullptr;
    }
    sqlite3* db = nullptr;
    // A separate read-only connection per query; with WAL it can read while the writer writes.
    const int code = sqlite3_open_v2(
        QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // The handle is closed even when the open failed, since SQLite may still return one.
        sqlite3_close_v2(db);
        failed(code, "opening it");
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_state = State::Open;
    return db;
}

void HistoryStore::doneReading(sqlite3* db, bool complete)
{
    // Only connections opened by readConnection are closed; the writer's stays.
    if (db && db != m_db)
        sqlite3_close_v2(db);
    // A reader's problem lasts until a query goes through again; the writer's until it is reopened.
    if (complete && m_mode == Mode::ReadOnly)
        m_problem.clear();
}

bool HistoryStore::visitEvents(const HistoryQuery& query, const std::function<bool(const HistoryEvent&)>& visit)
{
    sqlite3* db = readConnection();
    // A missing file is an empty history, which counts as success.
    if (!db)
        return m_state == State::Missing;
    // Fixed texts only: the values are bound.
    std::string sql = "SELECT " LUMASLAB_EVENT_COLUMNS " FROM events e WHERE e.at_ms >= ?1";
    if (!query.sn.empty())
        sql += " AND e.sn = ?2";
    // id breaks ties between events with the same time, so the order is stable.
    sql += query.newestFirst ? " ORDER BY e.at_ms DESC, e.id DESC" : " ORDER BY e.at_ms, e.id";
    sql += " LIMIT ?3";
    Statement select(db, sql.c_str());
    select.bind(1, query.sinceMs);
    select.bind(2, query.sn);
    // The limit is clamped to 0 through kMostEventsListed; 0 gives no rows.
    select.bind(3, static_cast<qint64>(std::clamp(query.limit, 0, kMostEventsListed)));
    bool complete = select.prepared();
    HistoryEvent event;
    while (complete && select.step() == SQLITE_ROW) {
        // When visit returns false the walk stops early, and the result still counts as complete.
        // Rows of an unknown kind are skipped.
        if (ReadEvent(select, event) && !visit(event))
            break;
    }
    // A step that ended with an error, rather than a row or the end, makes the read incomplete.
    if (complete && select.code() != SQLITE_ROW && select.code() != SQLITE_DONE)
        complete = false;
    if (!complete)
        failed(select.code(), "reading events");
    doneReading(db, complete);
    return complete;
}

std::vector<HistoryEvent> HistoryStore::events(const HistoryQuery& query)
{
    std::vector<HistoryEvent> found;
    visitEvents(query, [&found](const HistoryEvent& event) {
        found.push_back(event);
        return true;
    });
    return found;
}

std::map<std::string, HistoryEvent> HistoryStore::lastEvents(bool statesOnly)
{
    std::map<std::string, HistoryEvent> last;
    sqlite3* db = readConnection();
    if (!db)
        return last;
    // For each distinct serial number, up to kMostDisplays of them, the subquery picks the id of
    // its newest row. With statesOnly only state kinds count, and a display without any state
    // event gives no row.
    const char* sql = statesOnly
        ? "SELECT " LUMASLAB_EVENT_COLUMNS " FROM (SELECT DISTINCT sn FROM events LIMIT ?1) d JOIN events e ON e.id ="
          " (SELECT id FROM events WHERE sn = d.sn AND kind IN " LUMASLAB_STATE_KINDS
          " ORDER BY at_ms DESC, id DESC LIMIT 1)"
        : "SELECT " LUMASLAB_EVENT_COLUMNS " FROM (SELECT DISTINCT sn FROM events LIMIT ?1) d JOIN events e ON e.id ="
          " (SELECT id FROM events WHERE sn = d.sn ORDER BY at_ms DESC, id DESC LIMIT 1)";
    Statement select(db, sql);
    select.bind(1, static_cast<qint64>(kMostDisplays));
    HistoryEvent event;
    while (select.prepared() && select.step() == SQLITE_ROW) {
        if (ReadEvent(select, event))
            last[event.sn] = event;
    }
    // An unprepared statement leaves its prepare code, which is not DONE, so it is reported too.
    // Rows read before a failure are still returned.
    const bool complete = select.code() == SQLITE_DONE;
    if (!complete)
        failed(select.code(), "reading the last events");
    doneReading(db, complete);
    return last;
}

// Two passes over state events measure each display's known and online time in [fromMs, toMs). The
// first finds the state each display had before fromMs, and the second replays every change within
// the period in order. For example, a display online before 0 that is lost at 60, with a period of
// 0 to 100, counts 60 known and 60 online at the change. The final pass adds 40 more known time,
// which makes knownMs 100, onlineMs 60 and the share 0.6.
std::map<std::string, OnlineShare> HistoryStore::onlineShares(qint64 fromMs, qint64 toMs, const std::string& sn)
{
    struct Running {
        qint64 sinceMs;
        bool online;
    };
    std::map<std::string, OnlineShare> shares;
    std::map<std::string, Running> now;
    if (toMs <= fromMs)
        return shares;
    sqlite3* db = readConnection();
    if (!db)
        return shares;
    const auto passTo = [&](const std::string& display, qint64 atMs) {
        const auto it = now.find(display);
        // A display first seen within the period is counted only from its first state event.
        if (it == now.end())
            return;
        OnlineShare& share = shares[display];
        share.knownMs += atMs - it->second.sinceMs;
        if (it->second.online)
            share.onlineMs += atMs - it->second.sinceMs;
    };
    // Each display's state as the period begins, then every change within it in order.
    const char* before
        = "SELECT e.sn, e.kind FROM (SELECT DISTINCT sn FROM events WHERE ?2 = '' OR sn = ?2 LIMIT ?3) d"
          " JOIN events e ON e.id = (SELECT id FROM events WHERE sn = d.sn AND kind IN " LUMASLAB_STATE_KINDS
          " AND at_ms < ?1 ORDER BY at_ms DESC, id DESC LIMIT 1)";
    const char* within = "SELECT sn, kind, at_ms FROM events WHERE kind IN " LUMASLAB_STATE_KINDS
                         " AND at_ms >= ?1 AND at_ms < ?4 AND (?2 = '' OR sn = ?2) ORDER BY sn, at_ms, id";
    bool complete = true;
    for (const char* sql : {before, within}) {
        Statement select(db, sql);
        select.bind(1, fromMs);
        select.bind(2, sn);
        select.bind(3, static_cast<qint64>(kMostDisplays));
        select.bind(4, toMs);
        while (select.prepared() && select.step() == SQLITE_ROW) {
            const std::string display = select.text(0, kMostEventSerialBytes);
            // Rows from the first query carry no time; their state counts from the start of the
            // period.
            const qint64 atMs = sql == before ? fromMs : select.integer(2);
            passTo(display, atMs);
            // Tracked displays are capped at kMostDisplays, but a display already tracked is
            // always updated.
            if (now.size() < static_cast<std::size_t>(kMostDisplays) || now.count(display))
                now[display] = {atMs, IsOnline(static_cast<WatchEvent>(select.integer(1)))};
        }
        if (select.code() != SQLITE_DONE) {
            failed(select.code(), "reading when displays answered");
            complete = false;
            break;
        }
    }
    doneReading(db, complete);
    // On a failed read the partial totals are dropped and the result is empty.
    if (!complete)
        return {};
    for (const auto& [display, running] : now)
        passTo(display, toMs);
    return shares;
}

int HistoryStore::pruneBatch(int days)
{
    if (!m_db || m_state != State::Open || m_mode != Mode::ReadWrite)
        return 0;
    // days are turned into milliseconds; 30 days is 2592000000 ms before the current time.
    const qint64 cutMs = m_clock.now().toMSecsSinceEpoch() - static_cast<qint64>(days) * 24 * 3600 * 1000;
    // At most kPruneBatchRows rows go per call, which keeps each delete short. A return equal to
    // the batch size means older rows may remain.
    Statement prune(m_db, "DELETE FROM events WHERE id IN (SELECT id FROM events WHERE at_ms < ?1 LIMIT ?2)");
    prune.bind(1, cutMs);
    prune.bind(2, static_cast<qint64>(kPruneBatchRows));
    if (!prune.prepared() || prune.step() != SQLITE_DONE) {
        failed(prune.code(), "deleting old events");
        return 0;
    }
    // sqlite3_changes counts the rows changed by the latest statement on this connection, which is
    // this delete.
    return sqlite3_changes(m_db);
}
