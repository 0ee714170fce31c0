/*
 * Shared helpers for tests: environment checks, the work folder, programs run through
 * ChildProcess, whole-file reads and writes, and a polling wait that keeps Qt events flowing.
 */
#include "TestEnv.h"

#include "ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QThread>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

bool InPrivateNetns()
{
    // Both conditions must hold: the runner's variable, and no interface but loopback. Once a test
    // adds a veth pair, this returns false for the rest of that namespace's life.
    if (qEnvironmentVariable("LUMASLAB_TEST_NETNS") != u"1")
        return false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& entry : interfaces) {
        if (!(entry.flags() & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

QString TestWorkFolder()
{
    const QString work = qEnvironmentVariable("LUMASLAB_TEST_WORK");
    if (!work.isEmpty())
        return work;
    // A function-local static, made once per process and removed when the process exits.
    static QTemporaryDir fallback;
    return fallback.path();
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output)
{
    ChildProcess process;
    if (!process.start(program, arguments))
        return -1;
    // After 30 s the program is stopped, with 1 s allowed, and reported as -1 with output left
    // untouched.
    if (!process.waitForFinished(30000)) {
        process.stop(1000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.output());
    return process.exitCode();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails on an open error or a short write. A partly written file may remain.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any wait, so one already true returns at once. Each round
    // processes events for up to 10 ms and then sleeps 5 ms.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

std::string Repeat(const std::string& piece, size_t count)
{
    std::string text;
    // Reserving the final size up front means the loop appends without reallocating.
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}
