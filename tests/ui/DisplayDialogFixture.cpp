/*
 * Builds the fixture's one simulated display on the test's own network, plus the device record and
 * queue a dialog is handed, then offers helpers that read and empty the display's request log,
 * seed its state or faults, and wait for the queue to go idle. SetUp has to run first, because
 * every helper goes through m_sim or m_queue and SetUp is what fills them.
 */
#include "DisplayDialogFixture.h"

const QString DisplayDialogTest::kAddress = QStringLiteral("192.168.77.10");

void DisplayDialogTest::SetUp()
{
    LUMASLAB_REQUIRE_NETNS();
    m_network = std::make_unique<DisplayNetwork>(
        QStringList{kAddress + QStringLiteral("/24")}, R"({"displays":[{"ip":"192.168.77.10","sn":"LX31000342",
        "name":"Shop Window","model":"LX-C1","width":288,"height":972,"colorTemperature":6500,
        "programs":[{"name":"Spring Sale"}],"playing":"Spring Sale"}]})");
    ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
    // m_sim borrows from m_network, so it is valid only while m_network lives.
    m_sim = &m_network->sim();
    m_record.ip = kAddress.toStdString();
    m_record.sn = "LX31000342";
    m_record.name = "Shop Window";
    m_record.model = "LX-C1";
    m_record.width = 288;
    m_record.height = 972;
    m_record.max_width = 1920;
    m_record.max_height = 1080;
    m_device.SetDevice(&m_record);
    m_queue = std::make_unique<DeviceQueue>(m_record);
}

bool DisplayDialogTest::settle(int timeoutMs)
{
    // Returns false if the queue is still busy once timeoutMs has passed.
    return WaitUntil([&] { return !m_queue->busy(); }, timeoutMs);
}

std::vector<std::string> DisplayDialogTest::received()
{
    return m_sim->takeRequestLines();
}

std::vector<std::string> DisplayDialogTest::writes()
{
    std::vector<std::string> lines;
    for (const std::string& line : received()) {
        // Reads arrive as lines that start with "GET "; every other line counts as a write.
        if (!line.starts_with("GET "))
            lines.push_back(line);
    }
    return lines;
}

void DisplayDialogTest::setState(const QByteArray& state)
{
    ASSERT_TRUE(m_sim->setState(kAddress, state)) << state.toStdString();
}

void DisplayDialogTest::setFaults(const QByteArray& faults)
{
    ASSERT_TRUE(m_sim->setFaults(kAddress, faults)) << faults.toStdString();
}

void DisplayDialogTest::setDisplayClock(const QDateTime& time, bool automatic)
{
    // The offset is the target time minus now, in seconds: a time one hour ahead gives 3600, and a
    // time in the past gives a negative value.
    const qint64 offset = QDateTime::currentDateTime().secsTo(time);
    setState(
        QStringLiteral(R"({"clockOffsetSeconds":%1,"isautotime":%2})").arg(offset).arg(automatic ? 1 : 0).toUtf8());
}
