#include "DisplayDialogFixture.h"

const QString DisplayDialogTest::kAddress = QStringLiteral("192.168.77.10");

std::string RequestLine(const SimRequest& request)
{
    return QString(request.method + u' ' + request.path + u' ').toStdString() + request.body.toStdString();
}

void DisplayDialogTest::SetUp()
{
    LUMASLAB_REQUIRE_NETNS();
    m_veth = std::make_unique<VethPair>(QStringLiteral("lmh0"), QStringList{QStringLiteral("192.168.77.1/24")},
        QStringLiteral("lmd0"), QStringList{kAddress + QStringLiteral("/24")});
    ASSERT_TRUE(m_veth->ok()) << m_veth->error().toStdString();
    m_sim = std::make_unique<DisplaySimulator>(R"({"displays":[{"ip":"192.168.77.10","sn":"LX31000342",
        "name":"Shop Window","model":"LX-C1","width":288,"height":972,"colorTemperature":6500,
        "programs":[{"name":"Spring Sale"}],"playing":"Spring Sale"}]})");
    ASSERT_TRUE(m_sim->ok()) << m_sim->error().toStdString();
    m_record.ip = kAddress.toStdString();
    m_record.sn = "LX31000342";
    m_record.name = "Shop Window";
    m_record.model = "LX-C1";
    m_record.width = 288;
    m_record.height = 972;
    m_record.max_width = 1920;
    m_record.max_height = 1080;
    m_device.SetDevice(&m_record);
}

std::vector<std::string> DisplayDialogTest::received()
{
    std::vector<std::string> lines;
    for (const SimRequest& request : m_sim->httpRequests())
        lines.push_back(RequestLine(request));
    EXPECT_TRUE(m_sim->clearRequests());
    return lines;
}

std::vector<std::string> DisplayDialogTest::writes()
{
    std::vector<std::string> lines;
    for (const std::string& line : received()) {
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
    const qint64 offset = QDateTime::currentDateTime().secsTo(time);
    setState(
        QStringLiteral(R"({"clockOffsetSeconds":%1,"isautotime":%2})").arg(offset).arg(automatic ? 1 : 0).toUtf8());
}
