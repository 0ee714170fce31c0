/*
 * Drives the Help menu's actions with scripted prompts and a recording desktop instead of real
 * dialogs and a browser, so each test can read back what was asked and what would have been
 * opened. The update check gets its reply through a fetch function that the test supplies. The
 * site and update addresses come from environment variables that each test sets and then unsets.
 * The about dialog is built directly and read through its child label.
 */
#include "shell/HelpCommands.h"
#include "ScriptedPrompts.h"
#include "shell/CAboutDlg.h"

#include "TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace {

TEST(HelpCommandsTest, UpdateCheckJudgesTheReplyAsBytes)
{
    // One update-server reply and the prompt it must produce. The running version is v3.6, as the
    // expected query string shows.
    struct Case {
        const char* reply;
        const char* caption;
        const char* text;
    };
    // Replies are compared with v3.6 as bytes, not as numbers. v3.10 counts as older because '1'
    // sorts before '6', and v3.7 counts as newer. A trailing newline does not make v3.6 look
    // newer. A reply that is empty or only whitespace is treated as a failed connection.
    const Case cases[] = {
        {"v3.6\n", "Info", "Your software is already the latest."},
        {"v3.10", "Info", "Your software is already the latest."},
        {"v3.5 \r\n", "Info", "Your software is already the latest."},
        {"v3.7", "Info",
            "There is a new version available, latest version is v3.7, would you like to go to the Norvane website "
            "to download the latest version?"},
        {" \n\t\r ", "Error", "Cannot connect to the server, please try again later."},
        {"", "Error", "Cannot connect to the server, please try again later."},
    };
    // The fetch below never touches the network, so this address only has to come back, with the
    // query appended, in the URL the check asks for.
    qputenv("LUMASLAB_UPDATE_URL", "http://127.0.0.1:1");
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        RecordingDesktop desktop;
        QString askedUrl;
        int askedTimeout = 0;
        // The lambda stands in for the HTTP fetch. It records the URL and timeout it is handed and
        // returns the case's bytes as the reply.
        RunUpdateCheck(nullptr, prompts, desktop, [&](const QString& url, int timeoutMs) {
            askedUrl = url;
            askedTimeout = timeoutMs;
            return std::string(c.reply);
        });
        EXPECT_EQ(askedUrl, QStringLiteral("http://127.0.0.1:1/checkupdate?ver=v3.6"));
        EXPECT_EQ(askedTimeout, 500);
        ASSERT_EQ(prompts.shown().size(), 1u) << c.reply;
        EXPECT_EQ(prompts.lastCaption().toStdString(), c.caption);
        EXPECT_EQ(prompts.lastText().toStdString(), c.text);
        // No answer is scripted, so even the newer-version prompt gets no Yes, and nothing may be
        // opened.
        EXPECT_TRUE(desktop.urls.empty()) << "No was the answer";
    }
    qunsetenv("LUMASLAB_UPDATE_URL");
}

TEST(HelpCommandsTest, NewerVersionOpensTheDownloadPageOnYes)
{
    qputenv("LUMASLAB_SITE_URL", "http://127.0.0.1:2");
    ScriptedPrompts prompts;
    // Yes to the single yes/no prompt is what makes the check open the download page under the
    // site address.
    prompts.answerNext(UserPrompts::Answer::Yes);
    RecordingDesktop desktop;
    RunUpdateCheck(nullptr, prompts, desktop, [](const QString&, int) { return std::string("v3.7"); });
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().front().buttons, UserPrompts::Buttons::YesNo);
    EXPECT_EQ(desktop.urls, std::vector<QString>{QStringLiteral("http://127.0.0.1:2/download/")});

    prompts.clear();
    // The manual's address is built from the same site variable. While the desktop can open it, no
    // prompt appears.
    OpenUserManual(nullptr, prompts, desktop);
    EXPECT_EQ(desktop.urls.back(), QStringLiteral("http://127.0.0.1:2/manual/v3.2/"));
    EXPECT_TRUE(prompts.shown().empty());
    // Without a browser the address is shown, to be opened elsewhere.
    desktop.opens = false;
    OpenUserManual(nullptr, prompts, desktop);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(prompts.lastText().endsWith(QStringLiteral("\n\nhttp://127.0.0.1:2/manual/v3.2/")))
        << prompts.lastText().toStdString();
    qunsetenv("LUMASLAB_SITE_URL");
}

TEST(HelpCommandsTest, VideoConverterMustBeAProgramBesideTheApplication)
{
    // The temporary folder plays the application's folder. It is passed to the launcher as its
    // last argument.
    QTemporaryDir folder(TestWorkFolder() + QStringLiteral("/app-XXXXXX"));
    const QString converter = folder.filePath(QStringLiteral("VideoConverter"));
    const QString missing
        = QStringLiteral(
              "Video Format Converter is not installed.\n\nPlease install the Video Converter so that the program "
              "VideoConverter is here:\n")
        + converter;

    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    LaunchVideoConverter(nullptr, prompts, desktop, folder.path());
    EXPECT_EQ(prompts.lastText(), missing);
    EXPECT_EQ(prompts.lastCaption(), QStringLiteral("Lumaslab"));

    // A directory at the converter's path must still count as not installed.
    ASSERT_TRUE(QDir().mkpath(converter));
    prompts.clear();
    LaunchVideoConverter(nullptr, prompts, desktop, folder.path());
    EXPECT_EQ(prompts.lastText(), missing) << "a folder of that name is not the converter";

    // The directory is replaced by a small shell-script file. The launcher now starts it,
    // recording the program path together with the folder, and shows no message.
    ASSERT_TRUE(QDir(converter).removeRecursively() && WriteFile(converter, "#!/bin/sh\n"));
    prompts.clear();
    LaunchVideoConverter(nullptr, prompts, desktop, folder.path());
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_EQ(desktop.programs.size(), 1u);
    EXPECT_EQ(desktop.programs.front(), std::make_pair(converter, folder.path()));
}

TEST(HelpCommandsTest, AboutShowsTheVersion)
{
    RecordingDesktop desktop;
    // The dialog is built with the recording desktop and checked without being shown: its title
    // and the label named versionLabel carry the version.
    CAboutDlg about(nullptr, desktop);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Lumaslab"));
    EXPECT_EQ(
        about.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(), QStringLiteral("Lumaslab, Version v3.6"));
}

} // namespace
