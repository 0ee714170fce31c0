/*
 * Lists removable drives: on Linux, the mounted volumes whose block device sysfs marks removable,
 * then the folders named in an environment variable. The list is sorted by root with duplicate
 * roots dropped. FindRemovableDrive canonicalizes both sides and compares them against a fresh
 * listing on each call.
 */
#include "RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// On Linux a volume is removable when its disk says so in sysfs; for a partition that is the parent.
bool IsRemovableDevice(const QByteArray& device)
{
    // Canonicalizing resolves device links such as a by-uuid entry to the real node, e.g.
    // /dev/sdb1, whose file name "sdb1" is the sysfs entry name.
    const QString deviceName = QFileInfo(QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath()).fileName();
    if (deviceName.isEmpty())
        return false;
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + deviceName).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    // A partition's sysfs folder holds a "partition" file and sits inside its disk's folder, which
    // carries the removable flag.
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        sysPath = QFileInfo(sysPath).path();
    QFile removable(sysPath + QStringLiteral("/removable"));
    // An unreadable flag or any value but "1" counts as not removable.
    return removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1";
}

void AddConfiguredRoots(std::vector<RemovableDrive>& drives)
{
    const QString configured = qEnvironmentVariable("LUMASLAB_REMOVABLE_ROOTS");
    // Split on ':' on Unix and ';' on Windows; empty entries are skipped.
    const QStringList roots = configured.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& root : roots) {
        const QFileInfo info(root);
        // Missing, non-folder or unreadable entries are skipped without a record.
        if (!info.isDir() || !info.isReadable())
            continue;
        drives.push_back({QDir::toNativeSeparators(root), QStorageInfo(root).name()});
    }
}

} // namespace

std::vector<RemovableDrive> ListRemovableDrives()
{
    // An empty drive is offered too: a freshly formatted stick is the one people usually take for a display.
    std::vector<RemovableDrive> drives;
#ifdef Q_OS_LINUX
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (volume.isValid() && volume.isReady() && IsRemovableDevice(volume.device())
            && QFileInfo(volume.rootPath()).isReadable())
            drives.push_back({QDir::toNativeSeparators(volume.rootPath()), volume.name()});
    }
#endif
    AddConfiguredRoots(drives);
    std::sort(
        drives.begin(), drives.end(), [](const RemovableDrive& a, const RemovableDrive& b) { return a.root < b.root; });
    // Sorting makes equal roots adjacent, so unique leaves one of each. Roots are compared as
    // exact strings, so "/a" and "/a/" both stay.
    drives.erase(std::unique(drives.begin(), drives.end(),
                     [](const RemovableDrive& a, const RemovableDrive& b) { return a.root == b.root; }),
        drives.end());
    return drives;
}

RemovableDrive FindRemovableDrive(const QString& root)
{
    // An empty canonical path means the folder does not exist, so no listing is made.
    const QString wanted = QFileInfo(root).canonicalFilePath();
    if (wanted.isEmpty())
        return {};
    for (const RemovableDrive& drive : ListRemovableDrives()) {
        if (QFileInfo(drive.root).canonicalFilePath() == wanted)
            return drive;
    }
    return {};
}
