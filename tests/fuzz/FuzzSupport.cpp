#include "FuzzSupport.h"

#include "shell/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_root;

} // namespace

void PrepareFuzzProcess()
{
    if (g_root)
        return;
    // The stores are written with a sync on every change: in memory that costs nothing, on disk it would
    // be most of the run time. Outside the wrapper this still keeps the user's data away.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    g_root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/lumaslab-fuzz.XXXXXX"));
    if (!g_root->isValid())
        std::abort();
    const QString data = g_root->path() + QStringLiteral("/data");
    QDir().mkpath(data);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // Err records stay on, so their formatting of outside text is exercised too. Qt's own warnings (such
    // as the one for appending to /dev/null) would only flood the campaign's output.
    SetLogFilePath("/dev/null");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::atexit([] { g_root.reset(); });
}

QString FuzzRoot()
{
    return g_root ? g_root->path() : QString();
}

void ClearStore()
{
    QDir(FuzzRoot() + QStringLiteral("/data/Lumaslab")).removeRecursively();
}

bool WriteBytes(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}
