/*
 * Reads, checks and writes the watch service's JSON settings. ReadWatchConfig reads the file
 * within a size bound and passes it to ParseWatchConfig. That parses strictly under a depth guard,
 * then lets a Checker walk the tree once, filling a WatchConfig and collecting a line-numbered
 * sentence for each fault; settings come back only when there is no fault at all. WatchConfigText
 * writes settings in a fixed, hand-readable layout, and WriteWatchConfig parses that text again
 * before saving it. The e-mail password lives in a separate file, whose permissions are checked
 * and whose first line is read.
 */
#include "WatchConfig.h"

#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <json/reader.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The form nests three levels; anything deeper is not this file.
constexpr int kMostDepth = 4;
constexpr int kMostUrlCharacters = 2048;
// Bounds the length of an e-mail address, both when checking it and when quoting a bad one back.
constexpr int kMostAddressCharacters = 254;
constexpr int kMostRecipients = 100;
constexpr int kMostUserCharacters = 256;
constexpr int kMostPathCharacters = 4096;
// A password file larger than this is refused as unreadable.
constexpr qint64 kMostPasswordFileBytes = 4096;
// Keys are shown back to the user; one that runs on is cut.
constexpr int kMostShownKeyCharacters = 64;

// Null when the object lacks the key, which lets a missing key be told apart from one set to null.
// It is called only on values already known to be objects.
const Json::Value* Find(const Json::Value& object, const char* key)
{
    return object.find(key, key + std::char_traits<char>::length(key));
}

// Plain enough to go into a mail header and a libcurl option unchanged: nothing that ends a header or
// starts a second address.
bool IsEmailAddress(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[^@\\s<>,;:\"()\\[\\]\\\\]+@[^@\\s<>,;:\"()\\[\\]\\\\]+$"));
    return text.size() <= kMostAddressCharacters && !HasControlCharacter(text) && form.match(text).hasMatch()
        && !text.endsWith(u'.');
}

bool IsHostName(const QString& text)
{
    // Dot-separated labels of letters, digits and hyphens, none starting or ending with a hyphen.
    // "mon-1.lan" passes; "-mon.lan" and "mon..lan" fail.
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return text.size() <= 253 && form.match(text).hasMatch();
}

bool IsWholeNumberFrom(const Json::Value& value, int least, int most)
{
    // Both bounds are inclusive, and a string such as "30" is refused.
    return value.isInt() && value.asInt() >= least && value.asInt() <= most;
}

// "HOST:PORT", "[IPv6]:PORT" or "PORT"; a port alone, as a text or a number, listens on loopback.
std::optional<WatchMetrics> ParseMetrics(const Json::Value& value)
{
    // One to five digits with a value from 1 to 65535, so "0", "65536", "+80" and " 80" are all
    // refused.
    const auto portOf = [](const QString& digits) -> std::optional<int> {
        static const QRegularExpression form(QStringLiteral("^[0-9]{1,5}$"));
        if (!form.match(digits).hasMatch() || digits.toInt() < 1 || digits.toInt() > 65535)
            return std::nullopt;
        return digits.toInt();
    };
    WatchMetrics metrics;
    // A bare JSON number is taken as the port, and the host keeps the WatchMetrics default.
    if (value.isInt()) {
        if (value.asInt() < 1 || value.asInt() > 65535)
            return std::nullopt;
        metrics.port = value.asInt();
        return metrics;
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = ToWide(value.asString());
    // The last colon is used, so an IPv6 host keeps its own colons. With "[::1]:9100" the colon is
    // at 5, the port is "9100" and the host is "[::1]". Without a colon, lastIndexOf gives -1 and
    // mid(0) takes the whole text as the port.
    const qsizetype colon = text.lastIndexOf(u':');
    const std::optional<int> port = portOf(text.mid(colon + 1));
    if (!port)
        return std::nullopt;
    metrics.port = *port;
    if (colon < 0)
        return metrics;
    QString host = text.left(colon);
    // A bracketed host must be an IPv6 literal; "[mon.lan]:9100" is refused.
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (host.contains(u':') || (QHostAddress(host).isNull() && !IsHostName(host))) {
        return std::nullopt;
    }
    metrics.host = host;
    return metrics;
}

QString MetricsText(const WatchMetrics& metrics)
{
    // The reverse of ParseMetrics: a host with a colon is bracketed, so "::1" and 9100 give
    // "[::1]:9100", which parses back the same.
    const QString host = metrics.host.contains(u':') ? u'[' + metrics.host + u']' : metrics.host;
    return host + u':' + QString::number(metrics.port);
}

bool IsUrlOf(const QString& text, std::initializer_list<const char16_t*> schemes, bool pathAllowed)
{
    // Length and control characters are checked before QUrl parses anything.
    if (text.size() > kMostUrlCharacters || HasControlCharacter(text))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, and a host is required, so "http:/path" and "HTTPS:"
    // are refused.
    if (!url.isValid() || url.host().isEmpty()
        || std::none_of(schemes.begin(), schemes.end(), [&](const char16_t* s) { return scheme == QStringView(s); }))
        return false;
    return pathAllowed || ((url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment());
}

std::string CompactJson(const Json::Value& value)
{
    std::string text = JsonToText(value);
    // The last character of JsonToText's text is dropped, so the value can sit inline after its
    // key.
    text.pop_back();
    return text;
}

// Keys with their values already as JSON text, in the order the settings are documented.
using Members = std::vector<std::pair<const char*, std::string>>;

// One member a line, objects opened on the line of their key, as people write such a file by hand.
std::string ObjectText(const Members& members, int depth)
{
    // At depth 1, members are indented four spaces and the closing brace two.
    const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    std::string text = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += inner + '"' + members[i].first + "\": " + members[i].second + (i + 1 < members.size() ? ",\n" : "\n");
    return text + std::string(static_cast<std::size_t>(2 * depth), ' ') + '}';
}

// Walks the parsed document once, keeping the settings it can read and a sentence for every fault.
class Checker {
public:
    // Only a reference to the text is kept, so the text must outlive the Checker, as it does in
    // ParseWatchConfig.
    Checker(const QByteArray& text, WatchConfigCheck check) : m_text(text), m_check(check) { }

    void readTop(const Json::Value& root, WatchConfig& config);
    std::vector<std::pair<int, QString>> takeFaults() { return std::move(m_faults); }

private:
    int lineOf(const Json::Value& value) const
    {
        const auto offset = static_cast<qsizetype>(std::min<std::size_t>(value.getOffsetStart(), m_text.size()));
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + offset, '\n'));
    }
    void fault(const Json::Value& at, const QString& sentence)
    {
        const int line = lineOf(at);
        // The line is kept beside the sentence so faults can later be sorted by position.
        m_faults.emplace_back(line, QStringLiteral("line %1: ").arg(line) + sentence);
    }
    // A fault for each key the object holds that is not one of `known`; `owner` names the object for nested keys.
    void refuseUnknownKeys(
        const Json::Value& object, std::initializer_list<const char*> known, const char* owner, const QString& takes);

    void readWebhook(const Json::Value& value, WatchConfig& config);
    void readEmail(const Json::Value& value, WatchConfig& config);

    const QByteArray& m_text;
    WatchConfigCheck m_check;
    std::vector<std::pair<int, QString>> m_faults;
};

void Checker::refuseUnknownKeys(
    const Json::Value& object, std::initializer_list<const char*> known, const char* owner, const QString& takes)
{
    for (const std::string& key : object.getMemberNames()) {
        if (std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            continue;
        // Nested keys are shown with their owner, as in "email.port". Long key names are cut to
        // kMostShownKeyCharacters.
        const QString prefix = *owner ? ToWide(owner) + u'.' : QString();
        const QString name = prefix + ToWide(key).left(kMostShownKeyCharacters);
        // A "password" key in a nested object gets a sentence pointing at passwordFile. At the top
        // level the owner is empty, so it is reported as an ordinary unknown key.
        if (key == "password" && *owner) {
            fault(object[key],
                QStringLiteral("\"%1\" is refused: a password is not kept in this file; write it into a file that only "
                               "you can read and give that file's full path as \"%2passwordFile\"")
                    .arg(name, prefix));
            continue;
        }
        fault(object[key], QStringLiteral("\"%1\" is not a setting; %2").arg(name, takes));
    }
}

void Checker::readTop(const Json::Value& root, WatchConfig& config)
{
    // A root that is not an object yields a single fault, and nothing else is read.
    if (!root.isObject()) {
        fault(root, QStringLiteral("the settings must be one JSON object, {...}"));
        return;
    }
    // Unknown keys are reported, but the known ones are still read, so one pass reports every
    // fault in the file.
    refuseUnknownKeys(root, {"lostAfterSeconds", "notifications", "webhook", "email", "metrics", "historyDays"}, "",
        QStringLiteral("the settings are lostAfterSeconds, notifications, webhook, email, metrics and historyDays"));
    // A setting that is absent keeps its WatchConfig default.
    if (const Json::Value* value = Find(root, "lostAfterSeconds")) {
        if (IsWholeNumberFrom(*value, kLeastLostAfterSeconds, kMostLostAfterSeconds))
            config.lostAfterSeconds = value->asInt();
        else
            fault(*value,
                QStringLiteral("\"lostAfterSeconds\" must be a whole number of seconds from %1 to %2")
                    .arg(kLeastLostAfterSeconds)
                    .arg(kMostLostAfterSeconds));
    }
    if (const Json::Value* value = Find(root, "notifications")) {
        if (value->isBool())
            config.notifications = value->asBool();
        else
            fault(*value, QStringLiteral("\"notifications\" must be true or false"));
    }
    if (const Json::Value* value = Find(root, "webhook"))
        readWebhook(*value, config);
    if (const Json::Value* value = Find(root, "email"))
        readEmail(*value, config);
    if (const Json::Value* value = Find(root, "metrics")) {
        // The result is assigned even when empty. That is harmless, because settings with any
        // fault are never returned.
        config.metrics = ParseMetrics(*value);
        if (!config.metrics)
            fault(*value, QStringLiteral("\"metrics\" must be \"HOST:PORT\" or \"PORT\", with a port from 1 to 65535"));
    }
    if (const Json::Value* value = Find(root, "historyDays")) {
        if (IsWholeNumberFrom(*value, 1, kMostHistoryDays))
            config.historyDays = value->asInt();
        else
            fault(*value,
                QStringLiteral("\"historyDays\" must be a whole number of days from 1 to %1").arg(kMostHistoryDays));
    }
}

void Checker::readWebhook(const Json::Value& value, WatchConfig& config)
{
    if (!value.isObject()) {
        fault(value, QStringLiteral("\"webhook\" must be an object such as {\"url\": \"https://...\"}"));
        return;
    }
    refuseUnknownKeys(value, {"url"}, "webhook", QStringLiteral("\"webhook\" takes url"));
    const Json::Value* url = Find(value, "url");
    if (!url) {
        fault(value, QStringLiteral("\"webhook\" needs \"url\", the address alerts are posted to"));
        return;
    }
    const QString text = url->isString() ? ToWide(url->asString()) : QString();
    // Unlike the mail server, a webhook address may carry a path and query.
    if (!IsUrlOf(text, {u"http", u"https"}, true)) {
        fault(*url, QStringLiteral("\"webhook.url\" must be an http:// or https:// address"));
        return;
    }
    config.webhook = WatchWebhook{text};
}

void Checker::readEmail(const Json::Value& value, WatchConfig& config)
{
    if (!value.isObject()) {
        fault(value, QStringLiteral("\"email\" must be an object with \"server\", \"from\" and \"to\""));
        return;
    }
    refuseUnknownKeys(value, {"server", "from", "to", "user", "passwordFile"}, "email",
        QStringLiteral("\"email\" takes server, from, to, user and passwordFile"));
    // The e-mail settings are kept only if no new fault arose inside this object.
    const std::size_t faultsBefore = m_faults.size();
    WatchEmail email;
    // The member is returned even when it is not a string, so the caller can report it there. The
    // text is filled only from a string, so a non-string leaves it empty, which then fails the
    // checks.
    const auto textOf = [&](const char* key, QString& text) -> const Json::Value* {
        const Json::Value* member = Find(value, key);
        if (member && member->isString())
            text = ToWide(member->asString());
        return member;
    };
    // Each missing required key is reported at the line of the "email" object itself.
    for (const char* key : {"server", "from", "to"}) {
        if (!Find(value, key))
            fault(value, QStringLiteral("\"email\" needs \"%1\"").arg(QLatin1String(key)));
    }
    // A non-string server leaves email.server empty, which IsUrlOf refuses.
    if (const Json::Value* server = textOf("server", email.server);
        server && !IsUrlOf(email.server, {u"smtp", u"smtps"}, false))
        fault(
            *server, QStringLiteral("\"email.server\" must be smtp://HOST:PORT (STARTTLS) or smtps://HOST:PORT (TLS)"));
    if (const Json::Value* from = textOf("from", email.from); from && !IsEmailAddress(email.from))
        fault(*from, QStringLiteral("\"email.from\" must be an e-mail address"));
    if (const Json::Value* to = Find(value, "to")) {
        // The recipients must be a non-empty array of at most kMostRecipients; anything else is
        // one fault for the whole member.
        if (!to->isArray() || to->empty() || to->size() > kMostRecipients) {
            fault(*to, QStringLiteral("\"email.to\" must be a list of 1 to %1 e-mail addresses").arg(kMostRecipients));
        } else {
            for (const Json::Value& element : *to) {
                const QString address = element.isString() ? ToWide(element.asString()) : QString();
                if (IsEmailAddress(address))
                    email.to << address;
                else
                    fault(element,
                        QStringLiteral("\"email.to\" holds %1, which is not an e-mail address")
                            .arg(element.isString() ? u'"' + address.left(kMostAddressCharacters) + u'"'
                                                    : QStringLiteral("something else")));
            }
        }
    }
    const Json::Value* user = textOf("user", email.user);
    // A user, when present, must be a non-empty single line of at most kMostUserCharacters.
    if (user
        && (!user->isString() || email.user.isEmpty() || email.user.size() > kMostUserCharacters
            || HasControlCharacter(email.user)))
        fault(*user, QStringLiteral("\"email.user\" must be a user name on one line"));
    const Json::Value* passwordFile = textOf("passwordFile", email.passwordFile);
    if (passwordFile
        && (!passwordFile->isString() || !QDir::isAbsolutePath(email.passwordFile)
            || email.passwordFile.size() > kMostPathCharacters || HasControlCharacter(email.passwordFile)))
        fault(*passwordFile, QStringLiteral("\"email.passwordFile\" must be the full path of a file"));
    // The user and the password file go together; either one alone is a fault at its own line.
    if (user && !passwordFile)
        fault(*user, QStringLiteral("\"email.user\" needs \"email.passwordFile\", the file that holds the password"));
    if (passwordFile && !user)
        fault(*passwordFile, QStringLiteral("\"email.passwordFile\" needs \"email.user\", the name to log in with"));
    // The file system is looked at only once the object has no other fault.
    if (m_faults.size() != faultsBefore)
        return;
    // In Edit mode the password file is not examined, so a path to a file that does not exist yet
    // passes. In Use mode its type and permissions must pass too.
    if (passwordFile && m_check == WatchConfigCheck::Use) {
        const QString problem = PasswordFileProblem(email.passwordFile);
        if (!problem.isEmpty()) {
            fault(*passwordFile, QStringLiteral("\"email.passwordFile\": ") + problem);
            return;
        }
    }
    config.email = std::move(email);
}

// jsoncpp's message, "* Line 3, Column 5\n  Missing ',' or '}' in object declaration\n", as one fault.
std::pair<int, QString> SyntaxFault(const std::string& errors)
{
    static const QRegularExpression form(QStringLiteral("^\\* Line (\\d+), Column \\d+\\s+([^\\n]*)"));
    const QRegularExpressionMatch match = form.match(ToWide(errors));
    const int line = match.hasMatch() ? match.captured(1).toInt() : 1;
    const QString what = match.hasMatch() ? match.captured(2).trimmed() : QStringLiteral("it does not parse");
    return {line, QStringLiteral("line %1: this is not valid JSON: %2").arg(line).arg(what)};
}

} // namespace

QString WatchConfigPath()
{
    return JoinPath(DataRootPath(), QStringLiteral("watch.json"));
}

WatchConfigRead ParseWatchConfig(const QByteArray& text, WatchConfigCheck check)
{
    WatchConfigRead result;
    result.found = true;
    // The size is checked before parsing, so a huge file is refused without building a tree.
    if (text.size() > kMostWatchConfigBytes) {
        result.problems << QStringLiteral("the file is larger than %1 KiB, far more than the settings take")
                               .arg(kMostWatchConfigBytes / 1024);
        return result;
    }
    Json::CharReaderBuilder builder;
    // Strict mode refuses comments, text after the value and duplicate keys, so the file reads the
    // same to every reader.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // A limit of four allows the three levels the form uses, plus one.
    builder["stackLimit"] = kMostDepth;
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.constData(), text.constData() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        // Only the depth guard throws.
        result.problems << QStringLiteral("the settings nest deeper than %1 levels; this is not a settings file")
                               .arg(kMostDepth - 1);
        return result;
    }
    if (!parsed) {
        // A syntax error stops the check; only the parser's first message is reported.
        result.problems << SyntaxFault(errors).second;
        return result;
    }
    Checker checker(text, check);
    WatchConfig config;
    checker.readTop(root, config);
    std::vector<std::pair<int, QString>> faults = checker.takeFaults();
    std::stable_sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& fault : faults)
        result.problems << std::move(fault.second);
    // Settings are returned only when there are no faults, never in part.
    if (result.problems.isEmpty())
        result.config = std::move(config);
    return result;
}

WatchConfigRead ReadWatchConfig(const QString& path, WatchConfigCheck check)
{
    const QFileInfo info(path);
    // A dangling symbolic link counts as present (exists is false, isSymLink true), so it is
    // reported as unreadable rather than taken as no file.
    if (!info.exists() && !info.isSymLink())
        return {};
    QByteArray text;
    const FileRead read = ReadFileWithin(path, kMostWatchConfigBytes, text);
    if (read != FileRead::Read) {
        WatchConfigRead result;
        result.found = true;
        // FileReadProblem counts in MiB, too coarse for this bound.
        result.problems << (read == FileRead::TooLarge
                ? QStringLiteral("%1 is larger than %2 KiB, far more than the settings take")
                      .arg(path)
                      .arg(kMostWatchConfigBytes / 1024)
                : path + u' ' + FileReadProblem(read, kMostWatchConfigBytes));
        return result;
    }
    return ParseWatchConfig(text, check);
}

QByteArray WatchConfigText(const WatchConfig& config)
{
    // Each string goes through jsoncpp, so quotes, backslashes and control characters are escaped
    // correctly.
    const auto text = [](const QString& value) { return CompactJson(Json::Value(ToUtf8(value))); };
    Members top{{"lostAfterSeconds", std::to_string(config.lostAfterSeconds)},
        {"notifications", config.notifications ? "true" : "false"}};
    if (config.webhook)
        top.emplace_back("webhook", ObjectText({{"url", text(config.webhook->url)}}, 1));
    if (config.email) {
        std::string to;
        for (const QString& address : config.email->to)
            to += (to.empty() ? "" : ", ") + text(address);
        Members email{
            {"server", text(config.email->server)}, {"from", text(config.email->from)}, {"to", '[' + to + ']'}};
        // The user and the password file are written only when the user is not empty. A
        // passwordFile without a user is left out, and WriteWatchConfig notices the difference.
        if (!config.email->user.isEmpty()) {
            email.emplace_back("user", text(config.email->user));
            email.emplace_back("passwordFile", text(config.email->passwordFile));
        }
        top.emplace_back("email", ObjectText(email, 1));
    }
    if (config.metrics)
        top.emplace_back("metrics", text(MetricsText(*config.metrics)));
    // historyDays always comes last, matching the documented order of the settings.
    top.emplace_back("historyDays", std::to_string(config.historyDays));
    return QByteArray::fromStdString(ObjectText(top, 0) + '\n');
}

QString WriteWatchConfig(const QString& path, const WatchConfig& config)
{
    const QByteArray text = WatchConfigText(config);
    // What the watcher would refuse is not written: it would only keep its previous settings.
    WatchConfigRead check = ParseWatchConfig(text, WatchConfigCheck::Edit);
    // Text that parses cleanly but does not read back as the same settings is refused as well. The
    // case WatchConfigText loses is a password file without a user, which is what the sentence
    // names.
    if (check.problems.isEmpty() && !(check.config == config))
        check.problems << QStringLiteral("an e-mail login needs both a user and a password file");
    if (!check.problems.isEmpty()) {
        LogErr("Watch settings not written: ", ToUtf8(check.problems.join(u"; ")));
        return QStringLiteral("These settings cannot be saved: ") + check.problems.join(u"; ");
    }
    QString problem;
    // The write happens under the store lock for this path. problem stays empty when it succeeds.
    WithStoreLock(path, [&] {
        if (WriteFileAtomically(path, text))
            return true;
        problem = QStringLiteral("The watch settings could not be written: ") + path;
        LogErr("Watch settings could not be written: ", ToUtf8(path));
        return false;
    });
    return problem;
}

QString PasswordFileProblem(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status { };
    // stat follows symbolic links, so a link to a regular file with private permissions passes.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return path + QStringLiteral(" cannot be read");
    if (!S_ISREG(status.st_mode))
        return path + QStringLiteral(" is not a regular file");
    // Any read bit for group or others is refused. Mode 0640 is reported as "mode 640" together
    // with the chmod to run.
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        return QStringLiteral("%1 can be read by other users (mode %2); only you may read it: chmod 600 %1")
            .arg(path, QString::number(status.st_mode & 0777, 8));
    return {};
#else
    // Off Unix, only the file's type is checked.
    return QFileInfo(path).isFile() ? QString() : path + QStringLiteral(" is not a regular file");
#endif
}

std::string ReadPasswordFile(const QString& path, QString* problem)
{
    // The file is checked again when read, since it may have changed since the settings were
    // parsed.
    QString why = PasswordFileProblem(path);
    QByteArray bytes;
    if (why.isEmpty() && ReadFileWithin(path, kMostPasswordFileBytes, bytes) != FileRead::Read)
        why = path + QStringLiteral(" cannot be read, or is larger than %1 bytes").arg(kMostPasswordFileBytes);
    // Only the first line counts, without a trailing carriage return: "secret\r\nmore" gives
    // "secret".
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    if (end > 0 && bytes.at(end - 1) == '\r')
        --end;
    // An empty first line is a problem even when other lines follow.
    if (why.isEmpty() && end == 0)
        why = path + QStringLiteral(" holds no password on its first line");
    if (problem)
        *problem = why;
    // On any problem the result is empty, and the reason goes to problem when one is given.
    return why.isEmpty() ? bytes.left(end).toStdString() : std::string();
}
