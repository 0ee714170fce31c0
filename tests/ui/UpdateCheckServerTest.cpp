/*
 * Runs RunUpdateCheck against a RawServer on the loopback address, reached through
 * LUMASLAB_UPDATE_URL and the real CHttpClient fetch. For each raw reply it checks that exactly
 * one message appears, with the expected text and buttons, and that the request names the running
 * version.
 */
#include "ScriptedPrompts.h"
#include "comm/CHttpClient.h"
#include "shell/HelpCommands.h"

#include "RawServer.h"
#include "TestEnv.h"

namespace {

// The update check against a local stand-in for the update service, through the real HTTP client.
TEST(UpdateCheckServerTest, RepliesOfTheServiceGiveTheirMessages)
{
    struct Case {
        const char* reply;
        const char* text;
        UserPrompts::Buttons buttons;
    };
    // Each case pairs a reply body with the expected message. A whitespace-only reply is reported
    // like an unreachable server, and only the YesNo case offers the download.
    const Case cases[] = {
        {"v3.6\n", "Your software is already the latest.", UserPrompts::Buttons::Ok},
        {"v3.7",
            "There is a new version available, latest version is v3.7, would you like to go to the Norvane "
            "website to download the latest version?",
            UserPrompts::Buttons::YesNo},
        {"v3.10", "Your software is already the latest.", UserPrompts::Buttons::Ok},
        {" \r\n\t", "Cannot connect to the server, please try again later.", UserPrompts::Buttons::Ok},
    };
    for (const Case& c : cases) {
        RawServer server(RawServer::Answer(c.reply));
        // Set inside the loop because each RawServer gets its own port.
        qputenv("LUMASLAB_UPDATE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(server.port()));
        ScriptedPrompts prompts;
        RecordingDesktop desktop;
        RunUpdateCheck(nullptr, prompts, desktop,
            [](const QString& url, int timeoutMs) { return CHttpClient().GetPageDirect(url, timeoutMs); });
        ASSERT_EQ(prompts.shown().size(), 1u) << c.reply;
        EXPECT_EQ(prompts.lastText().toStdString(), c.text);
        EXPECT_EQ(prompts.shown().front().buttons, c.buttons);
        EXPECT_NE(server.firstBytes().find("GET /checkupdate?ver=v3.6 HTTP/1.1\r\n"), std::string::npos);
    }
    // Unset so that later tests in the same process do not reach a port whose server is gone.
    qunsetenv("LUMASLAB_UPDATE_URL");
}

} // namespace
