// The watch settings (watch.json): every fault named with its line, the settings written back as read, and
// the password file that only its owner may read.

#include "watch/WatchConfig.h"
#include "LogCapture.h"
#include "StoreTestFixture.h"
#include "shell/FileUtil.h"

#include <sys/stat.h>

namespace {

class WatchConfigTest : public StoreTest {
protected:
    // A password file with the given mode, under the test's root.
    QString passwordFile(mode_t mode, const QByteArray& bytes = "s3cret-word\nsecond line\n")
    {
        const QString file = put(QStringLiteral("smtp-password"), bytes);
        // chmod sets the exact mode, whatever mode the file was created with.
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        return file;
    }
    static QByteArray EmailWithPasswordFile(const QString& file)
    {
        return "{\n  \"email\": {\n    \"server\": \"smtps://mail.example.org\",\n    \"from\": "
               "\"watch@example.org\",\n"
               "    \"to\": [\"ops@example.org\"],\n    \"user\": \"watch\",\n    \"passwordFile\": \""
            + file.toUtf8() + "\"\n  }\n}\n";
    }
};

TEST_F(WatchConfigTest, EveryFaultIsNamedWithItsLineAndWhatIsExpected)
{
    // The list of known settings that ends every message about a name that is not a setting.
    const QString settings
        = QStringLiteral("the settings are lostAfterSeconds, notifications, webhook, email, metrics and historyDays");
    const QString metrics
        = QStringLiteral("\"metrics\" must be \"HOST:PORT\" or \"PORT\", with a port from 1 to 65535");
    // A minimal valid email block; cases add fields after it and close both braces themselves.
    const QString email = QStringLiteral("\"email\": {\"server\": \"smtp://mail.example.org:587\", \"from\": "
                                         "\"w@example.org\", \"to\": [\"ops@example.org\"]");
    // Each case gives its input text and the exact problems expected, in order.
    const struct {
        const char* name;
        QString text;
        QStringList problems;
    } cases[] = {
        {"too short", QStringLiteral("{\"lostAfterSeconds\": 29}"),
            {QStringLiteral("line 1: \"lostAfterSeconds\" must be a whole number of seconds from 30 to 86400")}},
        {"a fraction, line 3", QStringLiteral("{\n  \"notifications\": true,\n  \"lostAfterSeconds\": 300.5\n}"),
            {QStringLiteral("line 3: \"lostAfterSeconds\" must be a whole number of seconds from 30 to 86400")}},
        {"a text", QStringLiteral("{\"lostAfterSeconds\": \"300\"}"),
            {QStringLiteral("line 1: \"lostAfterSeconds\" must be a whole number of seconds from 30 to 86400")}},
        {"misspelt", QStringLiteral("{\n  \"lostAfterSecond\": 300\n}"),
            {QStringLiteral("line 2: \"lostAfterSecond\" is not a setting; ") + settings}},
        {"yes", QStringLiteral("{\"notifications\": \"yes\"}"),
            {QStringLiteral("line 1: \"notifications\" must be true or false")}},
        {"history 0", QStringLiteral("{\"historyDays\": 0}"),
            {QStringLiteral("line 1: \"historyDays\" must be a whole number of days from 1 to 3650")}},
        {"history 3651", QStringLiteral("{\"historyDays\": 3651}"),
            {QStringLiteral("line 1: \"historyDays\" must be a whole number of days from 1 to 3650")}},
        {"webhook ftp", QStringLiteral("{\"webhook\": {\"url\": \"ftp://example.org/hook\"}}"),
            {QStringLiteral("line 1: \"webhook.url\" must be an http:// or https:// address")}},
        {"webhook no host", QStringLiteral("{\"webhook\": {\"url\": \"https://\"}}"),
            {QStringLiteral("line 1: \"webhook.url\" must be an http:// or https:// address")}},
        {"webhook text", QStringLiteral("{\"webhook\": \"https://example.org\"}"),
            {QStringLiteral("line 1: \"webhook\" must be an object such as {\"url\": \"https://...\"}")}},
        {"webhook without url", QStringLiteral("{\n\"webhook\": {\n\"method\": \"PUT\"\n}\n}"),
            {QStringLiteral("line 2: \"webhook\" needs \"url\", the address alerts are posted to"),
                QStringLiteral("line 3: \"webhook.method\" is not a setting; \"webhook\" takes url")}},
        {"password in the clear", QStringLiteral("{") + email + QStringLiteral(",\n\"password\": \"hunter2\"}}"),
            {QStringLiteral(
                "line 2: \"email.password\" is refused: a password is not kept in this file; write it into a file "
                "that only you can read and give that file's full path as \"email.passwordFile\"")}},
        {"email incomplete", QStringLiteral("{\"email\": {\"server\": \"smtp://mail.example.org\"}}"),
            {QStringLiteral("line 1: \"email\" needs \"from\""), QStringLiteral("line 1: \"email\" needs \"to\"")}},
        {"email over http",
            QStringLiteral("{\"email\": {\"server\": \"http://mail.example.org\", \"from\": \"w@example.org\", "
                           "\"to\": [\"ops@example.org\"]}}"),
            {QStringLiteral(
                "line 1: \"email.server\" must be smtp://HOST:PORT (STARTTLS) or smtps://HOST:PORT (TLS)")}},
        {"no recipients",
            QStringLiteral(
                "{\"email\": {\"server\": \"smtp://m.example.org\", \"from\": \"w@example.org\", \"to\": []}}"),
            {QStringLiteral("line 1: \"email.to\" must be a list of 1 to 100 e-mail addresses")}},
        {"a bad recipient",
            QStringLiteral("{\"email\": {\"server\": \"smtp://m.example.org\", \"from\": \"w@example.org\",\n"
                           "\"to\": [\"ops@example.org\",\n\"the boss\", 7]}}"),
            {QStringLiteral("line 3: \"email.to\" holds \"the boss\", which is not an e-mail address"),
                QStringLiteral("line 3: \"email.to\" holds something else, which is not an e-mail address")}},
        {"a header in the sender",
            QStringLiteral("{\"email\": {\"server\": \"smtp://m.example.org\", \"from\": \"w@example.org\\r\\nBcc: "
                           "x@example.org\", \"to\": [\"ops@example.org\"]}}"),
            {QStringLiteral("line 1: \"email.from\" must be an e-mail address")}},
        {"user alone", QStringLiteral("{") + email + QStringLiteral(", \"user\": \"w\"}}"),
            {QStringLiteral("line 1: \"email.user\" needs \"email.passwordFile\", the file that holds the password")}},
        {"relative password file",
            QStringLiteral("{") + email + QStringLiteral(", \"user\": \"w\", \"passwordFile\": \"pw.txt\"}}"),
            {QStringLiteral("line 1: \"email.passwordFile\" must be the full path of a file")}},
        {"port 0", QStringLiteral("{\"metrics\": \"0\"}"), {QStringLiteral("line 1: ") + metrics}},
        {"port 65536", QStringLiteral("{\"metrics\": \"127.0.0.1:65536\"}"), {QStringLiteral("line 1: ") + metrics}},
        {"no port", QStringLiteral("{\"metrics\": \"127.0.0.1:\"}"), {QStringLiteral("line 1: ") + metrics}},
        {"a space in the host", QStringLiteral("{\"metrics\": \"my host:9464\"}"),
            {QStringLiteral("line 1: ") + metrics}},
        {"IPv6 without brackets", QStringLiteral("{\"metrics\": \"::1:9464\"}"),
            {QStringLiteral("line 1: ") + metrics}},
        {"metrics true", QStringLiteral("{\"metrics\": true}"), {QStringLiteral("line 1: ") + metrics}},
        {"not an object", QStringLiteral("[300]"),
            {QStringLiteral("line 1: the settings must be one JSON object, {...}")}},
        {"missing comma", QStringLiteral("{\n  \"lostAfterSeconds\": 300\n  \"notifications\": true\n}"),
            {QStringLiteral("line 3: this is not valid JSON: Missing ',' or '}' in object declaration")}},
        {"twice", QStringLiteral("{\n\"historyDays\": 30,\n\"historyDays\": 40\n}"),
            {QStringLiteral("line 3: this is not valid JSON: Duplicate key: 'historyDays'")}},
        {"something after", QStringLiteral("{}\n{}"),
            {QStringLiteral("line 2: this is not valid JSON: Extra non-whitespace after JSON value.")}},
        {"empty", QString(),
            {QStringLiteral("line 1: this is not valid JSON: Syntax error: value, object or array expected.")}},
        {"nested deep", QStringLiteral("{\"webhook\": {\"url\": [[[1]]]}}"),
            {QStringLiteral("the settings nest deeper than 3 levels; this is not a settings file")}},
        {"several, in line order",
            QStringLiteral("{\n\"historyDays\": -1,\n\"metrics\": \"x\",\n\"lostAfterSeconds\": 1e9\n}"),
            {QStringLiteral("line 2: \"historyDays\" must be a whole number of days from 1 to 3650"),
                QStringLiteral("line 3: ") + metrics,
                QStringLiteral("line 4: \"lostAfterSeconds\" must be a whole number of seconds from 30 to 86400")}},
    };
    for (const auto& c : cases) {
        // Use is the strict check, the one the watcher applies.
        const WatchConfigRead read = ParseWatchConfig(c.text.toUtf8(), WatchConfigCheck::Use);
        EXPECT_EQ(read.problems, c.problems) << c.name;
        // Any problem leaves the whole config at its defaults, so nothing is taken in part.
        EXPECT_EQ(read.config, WatchConfig()) << c.name;
    }
}

TEST_F(WatchConfigTest, GoodSettingsAreReadAndWrittenBackAsTheyWere)
{
    // Edit is used because the Use check would also look at /nowhere/pw on disk.
    const WatchConfigRead full = ParseWatchConfig(
        "{\"lostAfterSeconds\": 120, \"notifications\": false, \"webhook\": {\"url\": "
        "\"https://hooks.example.org/a?b=c\"},"
        " \"email\": {\"server\": \"smtp://mail.example.org:587\", \"from\": \"watch@example.org\","
        " \"to\": [\"ops@example.org\", \"boss@example.org\"], \"user\": \"watch\", \"passwordFile\": \"/nowhere/pw\"},"
        " \"metrics\": \"9464\", \"historyDays\": 30}",
        WatchConfigCheck::Edit);
    ASSERT_EQ(full.problems, QStringList());
    WatchConfig expected;
    expected.lostAfterSeconds = 120;
    expected.notifications = false;
    expected.webhook = WatchWebhook{QStringLiteral("https://hooks.example.org/a?b=c")};
    expected.email = WatchEmail{QStringLiteral("smtp://mail.example.org:587"), QStringLiteral("watch@example.org"),
        {QStringLiteral("ops@example.org"), QStringLiteral("boss@example.org")}, QStringLiteral("watch"),
        QStringLiteral("/nowhere/pw")};
    // A bare port binds to 127.0.0.1.
    expected.metrics = WatchMetrics{QStringLiteral("127.0.0.1"), 9464};
    expected.historyDays = 30;
    EXPECT_EQ(full.config, expected);

    // An empty object gives all defaults.
    EXPECT_EQ(ParseWatchConfig("{}", WatchConfigCheck::Use).config, WatchConfig());
    const struct {
        const char* text;
        WatchMetrics metrics;
    } hosts[] = {
        {"{\"metrics\": 9100}", {QStringLiteral("127.0.0.1"), 9100}},
        {"{\"metrics\": \"0.0.0.0:9464\"}", {QStringLiteral("0.0.0.0"), 9464}},
        {"{\"metrics\": \"[::1]:1\"}", {QStringLiteral("::1"), 1}},
        {"{\"metrics\": \"watch-1.example.org:65535\"}", {QStringLiteral("watch-1.example.org"), 65535}},
    };
    // A number is taken as a port, and brackets around an IPv6 host are removed.
    for (const auto& h : hosts)
        EXPECT_EQ(ParseWatchConfig(h.text, WatchConfigCheck::Use).config.metrics, h.metrics) << h.text;

    // Through the file and back, under the store rules; what the watcher would refuse is never written.
    const QString file = WatchConfigPath();
    // Before any write the file does not exist, which shows as found being false.
    EXPECT_FALSE(ReadWatchConfig(file, WatchConfigCheck::Use).found);
    // The defaults are written first and then the full settings, so the file ends up holding
    // expected.
    for (const WatchConfig& config : {WatchConfig(), expected}) {
        ASSERT_EQ(WriteWatchConfig(file, config), QString());
        // Read back with Edit, since the password file named in expected does not exist.
        const WatchConfigRead again = ReadWatchConfig(file, WatchConfigCheck::Edit);
        EXPECT_TRUE(again.found);
        EXPECT_EQ(again.problems, QStringList());
        EXPECT_EQ(again.config, config);
    }
    // The written layout is fixed: two-space indents, keys in a set order, the "to" list on one
    // line, metrics as HOST:PORT, and a closing newline.
    EXPECT_EQ(ReadFile(file).toStdString(),
        "{\n"
        "  \"lostAfterSeconds\": 120,\n"
        "  \"notifications\": false,\n"
        "  \"webhook\": {\n"
        "    \"url\": \"https://hooks.example.org/a?b=c\"\n"
        "  },\n"
        "  \"email\": {\n"
        "    \"server\": \"smtp://mail.example.org:587\",\n"
        "    \"from\": \"watch@example.org\",\n"
        "    \"to\": [\"ops@example.org\", \"boss@example.org\"],\n"
        "    \"user\": \"watch\",\n"
        "    \"passwordFile\": \"/nowhere/pw\"\n"
        "  },\n"
        "  \"metrics\": \"127.0.0.1:9464\",\n"
        "  \"historyDays\": 30\n"
        "}\n");
    WatchConfig wrong = expected;
    wrong.lostAfterSeconds = 5;
    // The write is checked with the Use rules, and the line number refers to the text it would
    // have written.
    EXPECT_EQ(WriteWatchConfig(file, wrong).toStdString(),
        "These settings cannot be saved: line 2: \"lostAfterSeconds\" must be a whole number of seconds from 30 to "
        "86400");
    // The refused write left the file as it was.
    EXPECT_EQ(ReadWatchConfig(file, WatchConfigCheck::Edit).config, expected);

    // A file beyond the bound is refused unparsed.
    put(QStringLiteral("big.json"), "{\"historyDays\": 1" + QByteArray(70 * 1024, ' ') + "}");
    EXPECT_EQ(ReadWatchConfig(path(QStringLiteral("big.json")), WatchConfigCheck::Edit).problems,
        QStringList{path(QStringLiteral("big.json"))
            + QStringLiteral(" is larger than 64 KiB, far more than the settings take")});
}

TEST_F(WatchConfigTest, APasswordFileOthersCanReadIsRefusedWhenTheSettingsAreUsed)
{
    // Captures the log so the end of the test can show the password never reaches it.
    LogCapture log;
    const QString file = passwordFile(0644);
    const QByteArray text = EmailWithPasswordFile(file);
    // The window may show the file while it is being set up; the watcher refuses it.
    EXPECT_EQ(ParseWatchConfig(text, WatchConfigCheck::Edit).problems, QStringList());
    EXPECT_EQ(ParseWatchConfig(text, WatchConfigCheck::Use).problems,
        QStringList{QStringLiteral("line 7: \"email.passwordFile\": %1 can be read by other users (mode 644); only you "
                                   "may read it: chmod 600 %1")
                        .arg(file)});
    QString problem;
    // ReadPasswordFile gives an empty password and fills in problem for the same file.
    EXPECT_EQ(ReadPasswordFile(file, &problem), std::string());
    EXPECT_FALSE(problem.isEmpty());

    ::chmod(QFile::encodeName(file).constData(), 0640);
    // Group read (0640) is still refused; only owner-only access passes.
    EXPECT_EQ(ParseWatchConfig(text, WatchConfigCheck::Use).problems.size(), 1);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    const WatchConfigRead usable = ParseWatchConfig(text, WatchConfigCheck::Use);
    EXPECT_EQ(usable.problems, QStringList());
    ASSERT_TRUE(usable.config.email);
    // Only the first line is returned, without its newline.
    EXPECT_EQ(ReadPasswordFile(usable.config.email->passwordFile, &problem), "s3cret-word");
    EXPECT_EQ(problem, QString());

    const QString folder = path(QStringLiteral("data"));
    // A folder is refused as not a regular file, and a missing path as unreadable.
    EXPECT_EQ(ParseWatchConfig(EmailWithPasswordFile(folder), WatchConfigCheck::Use).problems,
        QStringList{QStringLiteral("line 7: \"email.passwordFile\": %1 is not a regular file").arg(folder)});
    const QString missing = path(QStringLiteral("none"));
    EXPECT_EQ(ParseWatchConfig(EmailWithPasswordFile(missing), WatchConfigCheck::Use).problems,
        QStringList{QStringLiteral("line 7: \"email.passwordFile\": %1 cannot be read").arg(missing)});
    // A first line that is empty counts as no password.
    EXPECT_EQ(ReadPasswordFile(passwordFile(0600, "\n"), &problem), std::string());
    EXPECT_TRUE(problem.endsWith(QStringLiteral("holds no password on its first line"))) << problem.toStdString();

    EXPECT_FALSE(log.text().contains(QStringLiteral("s3cret")));
}

} // namespace
