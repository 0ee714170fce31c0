/*
 * Tests the removable-drive listing and lookup, with the roots supplied through the
 * LUMASLAB_REMOVABLE_ROOTS environment variable. Each test makes real folders under a fresh
 * temporary directory, points the variable at them, calls ListRemovableDrives or
 * FindRemovableDrive, and unsets the variable again. Expected roots are compared in native
 * separator form.
 */
#include "shell/RemovableDrives.h"

#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(RemovableDrivesTest, ConfiguredRootsCountAsDrivesInOrder)
{
    QTemporaryDir base(TestWorkFolder() + QStringLiteral("/drives-XXXXXX"));
    const QString b = base.filePath(QStringLiteral("b"));
    const QString a = base.filePath(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    const QString missing = base.filePath(QStringLiteral("missing"));
    // The roots are given in the order b, a folder that does not exist, a, and a again, joined
    // with the platform's list separator. The expectation below gets back a then b, with the
    // missing folder and the duplicate gone.
    qputenv("LUMASLAB_REMOVABLE_ROOTS", QFile::encodeName(QStringList{b, missing, a, a}.join(QDir::listSeparator())));

    const std::vector<RemovableDrive> drives = ListRemovableDrives();
    // The variable is unset right after the call and before any expectation, so later tests do not
    // see these roots.
    qunsetenv("LUMASLAB_REMOVABLE_ROOTS");

    std::vector<QString> roots;
    // Only roots inside this test's temporary folder are compared, so any other drives the listing
    // reports do not affect the result.
    for (const RemovableDrive& drive : drives) {
        if (drive.root.startsWith(base.path()))
            roots.push_back(drive.root);
    }
    EXPECT_EQ(roots, (std::vector<QString>{QDir::toNativeSeparators(a), QDir::toNativeSeparators(b)}));
}

TEST(RemovableDrivesTest, FindsAListedDriveByItsRoot)
{
    QTemporaryDir base(TestWorkFolder() + QStringLiteral("/drives-XXXXXX"));
    const QString drive = base.filePath(QStringLiteral("stick"));
    const QString other = base.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(drive) && QDir().mkpath(other));
    qputenv("LUMASLAB_REMOVABLE_ROOTS", QFile::encodeName(drive));
    EXPECT_EQ(FindRemovableDrive(drive).root, QDir::toNativeSeparators(drive));
    // A trailing slash or a "/./" segment still finds the same drive, and the root comes back in
    // its plain native form.
    EXPECT_EQ(FindRemovableDrive(drive + QStringLiteral("/")).root, QDir::toNativeSeparators(drive));
    EXPECT_EQ(FindRemovableDrive(drive + QStringLiteral("/./")).root, QDir::toNativeSeparators(drive));
    // A folder that exists but is not listed, and a path that does not exist, both give a drive
    // whose root is empty.
    EXPECT_TRUE(FindRemovableDrive(other).root.isEmpty());
    EXPECT_TRUE(FindRemovableDrive(base.filePath(QStringLiteral("missing"))).root.isEmpty());
    qunsetenv("LUMASLAB_REMOVABLE_ROOTS");
}

} // namespace
