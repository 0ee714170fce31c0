/*
 * Sends the process log to a numbered file in the test work folder for the object's life, then
 * puts back the earlier threshold. text() reads that file whole, and messages() keeps the lines of
 * one level label.
 */
#include "LogCapture.h"

#include "TestEnv.h"
#include "shell/Log.h"

#include <QDir>
#include <QFile>

#include <atomic>

namespace {

// Gives each capture in the process its own file name, so captures made one after another never
// read each other's records.
std::atomic<int> g_capture{0};

} // namespace

LogCapture::LogCapture(int threshold)
    : m_path(QDir(TestWorkFolder()).filePath(QStringLiteral("capture-%1.log").arg(g_capture.fetch_add(1)))),
      m_previousThreshold(LogThreshold())
{
    // Removing any earlier file first means text() holds only records written after construction.
    QFile::remove(m_path);
    SetLogFilePath(m_path.toStdString());
    SetLogThreshold(threshold);
}

LogCapture::~LogCapture()
{
    SetLogFilePath({});
    SetLogThreshold(m_previousThreshold);
}

QStringList LogCapture::messages(const QString& label) const
{
    // For label "Err", a line "... <Err> : disk full" yields "disk full". Lines without the marker
    // are dropped.
    const QString marker = QStringLiteral("<") + label + QStringLiteral("> : ");
    QStringList result;
    for (const QString& line : text().split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            result << line.mid(at + marker.size());
    }
    return result;
}

QString LogCapture::text() const
{
    return QString::fromUtf8(ReadFile(m_path));
}

void LogCapture::clear()
{
    QFile::remove(m_path);
}
