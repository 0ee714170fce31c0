#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// The watch service's settings, "watch.json" in the data folder, written by hand, by the window or by the
// command line and read by the watcher whenever it changes:
//   {"lostAfterSeconds": 300, "notifications": true, "webhook": {"url": "https://..."},
//    "email": {"server": "smtp://host:587", "from": "...", "to": ["..."], "user": "...", "passwordFile": "..."},
//    "metrics": "127.0.0.1:9464", "historyDays": 400}
// Every key is optional. A file with any wrong key or value is refused as a whole, each fault named with its
// line and what was expected, so that the watcher goes on with the settings it had rather than with a guess.
// The SMTP password never stands in the file: it names a file that only its owner can read.

struct WatchWebhook {
    QString url; // http:// or https://
    bool operator==(const WatchWebhook&) const = default;
};

struct WatchEmail {
    QString server; // smtp://HOST[:PORT] (STARTTLS) or smtps://HOST[:PORT] (TLS from the start)
    QString from;
    QStringList to; // at least one
    QString user; // empty: no login
    QString passwordFile; // an absolute path; given exactly when user is
    bool operator==(const WatchEmail&) const = default;
};

struct WatchMetrics {
    QString host = QStringLiteral("127.0.0.1"); // "PORT" alone listens on loopback only
    int port = 9464;
    bool operator==(const WatchMetrics&) const = default;
};

struct WatchConfig {
    int lostAfterSeconds = 300;
    bool notifications = true;
    std::optional<WatchWebhook> webhook;
    std::optional<WatchEmail> email;
    std::optional<WatchMetrics> metrics; // none: no metrics served
    int historyDays = 400;
    bool operator==(const WatchConfig&) const = default;
};

inline constexpr int kLeastLostAfterSeconds = 30;
inline constexpr int kMostLostAfterSeconds = 86400;
inline constexpr int kMostHistoryDays = 3650;
inline constexpr qint64 kMostWatchConfigBytes = 64 * 1024;

// How far a file is checked. Use also checks what lies outside it (the password file), as the watcher must
// before it relies on the settings; Edit does not, so that the window can show a file being set up.
enum class WatchConfigCheck { Edit, Use };

struct WatchConfigRead {
    WatchConfig config; // the defaults unless the file was read without a fault
    bool found = false; // a file was there (a missing file is the defaults, no fault)
    // One sentence per fault, "line 3: ..." where it has a line; empty when the file is good.
    QStringList problems;
};

QString WatchConfigPath();

WatchConfigRead ParseWatchConfig(const QByteArray& text, WatchConfigCheck check);
// The file as it stands, read only when it is a regular file of at most kMostWatchConfigBytes.
WatchConfigRead ReadWatchConfig(const QString& path, WatchConfigCheck check);

// The form above, indented for people who edit it by hand; keys that hold no setting are left out.
QByteArray WatchConfigText(const WatchConfig& config);

// Replaces the file with the settings, under the file's lock (another process may be writing it too) and
// atomically. Empty when written, otherwise the sentence that says why not (Err record).
QString WriteWatchConfig(const QString& path, const WatchConfig& config);

// Why the password file cannot be used ("cannot be read", "can be read by other users ..."), empty when it
// can: a regular file that neither its group nor others may read.
QString PasswordFileProblem(const QString& path);
// The password: the file's first line. Empty with a problem when the file cannot be used; the password
// itself is never written to the log.
std::string ReadPasswordFile(const QString& path, QString* problem);
