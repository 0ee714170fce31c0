/*
 * Checks the path and file helpers of shell/FileUtil: joining and splitting paths with native
 * separators, then making and deleting folder trees, file sizes, listing and copying over. The
 * folder tests each get a fresh temporary folder from the fixture and build their files through
 * at(), so no state is shared between tests.
 */
#include "shell/FileUtil.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(FileUtilTest, JoinPathAddsOneSeparator)
{
    // A separator is added only when neither side supplies one; two supplied separators are both
    // kept, and an empty first part still yields a leading separator.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a/", "/b", "a//b"},
        {"", "b", "/b"},
    };
    for (const auto& [first, second, joined] : cases)
        EXPECT_EQ(JoinPath(QString::fromUtf8(first), QString::fromUtf8(second)),
            QDir::toNativeSeparators(QString::fromUtf8(joined)));
}

TEST(FileUtilTest, ParentAndFileNameParts)
{
    const QString path = QDir::toNativeSeparators(QStringLiteral("/x/y/name.jpg"));
    EXPECT_EQ(ParentPart(path), QDir::toNativeSeparators(QStringLiteral("/x/y")));
    EXPECT_EQ(FileNamePart(path), QStringLiteral("name.jpg"));
    // A path with no separator has an empty parent and is its own file name.
    EXPECT_EQ(ParentPart(QStringLiteral("plain")), QString());
    EXPECT_EQ(FileNamePart(QStringLiteral("plain")), QStringLiteral("plain"));
}

class FileUtilFolderTest : public testing::Test {
protected:
    QString at(const char* relative) const
    {
        return JoinPath(m_dir.path(), QDir::toNativeSeparators(QString::fromUtf8(relative)));
    }
    // Created under the test work folder; QTemporaryDir removes it along with the fixture.
    QTemporaryDir m_dir{TestWorkFolder() + QStringLiteral("/files-XXXXXX")};
};

TEST_F(FileUtilFolderTest, FoldersAreMadeWithParentsAndDeletedAsTrees)
{
    ASSERT_TRUE(CreateFolderWithParents(at("p/q/r")));
    EXPECT_TRUE(CreateFolderWithParents(at("p/q/r"))) << "an existing folder is fine";
    ASSERT_TRUE(WriteFile(at("p/q/r/f.txt"), "abc"));
    EXPECT_TRUE(IsFolder(at("p/q")));
    EXPECT_FALSE(IsFolder(at("p/q/r/f.txt")));
    EXPECT_TRUE(PathExists(at("p/q/r/f.txt")));
    EXPECT_EQ(FileSize(at("p/q/r/f.txt")), 3);
    // Size reads as 0 both for a missing path and for a folder.
    EXPECT_EQ(FileSize(at("p/missing")), 0);
    EXPECT_EQ(FileSize(at("p")), 0);
    EXPECT_TRUE(DeletePath(at("p")));
    EXPECT_FALSE(PathExists(at("p")));
    ASSERT_TRUE(WriteFile(at("single"), "x"));
    EXPECT_TRUE(DeletePath(at("single")));
    EXPECT_FALSE(PathExists(at("single")));
}

TEST_F(FileUtilFolderTest, ListFilesMatchesFilesOnly)
{
    ASSERT_TRUE(WriteFile(at("b.jpg"), "1"));
    ASSERT_TRUE(WriteFile(at("a.jpg"), "1"));
    ASSERT_TRUE(WriteFile(at("c.png"), "1"));
    ASSERT_TRUE(CreateFolderWithParents(at("d.jpg")));
    // Only names are returned, sorted, so a.jpg comes before b.jpg though written second; the
    // folder named d.jpg and the .png file are left out.
    EXPECT_EQ(ListFiles(m_dir.path(), QStringLiteral("*.jpg")),
        QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
}

TEST_F(FileUtilFolderTest, CopyFileOverReplacesTheTarget)
{
    ASSERT_TRUE(WriteFile(at("src"), "new"));
    ASSERT_TRUE(WriteFile(at("dst"), "old old"));
    EXPECT_TRUE(CopyFileOver(at("src"), at("dst")));
    EXPECT_EQ(ReadFile(at("dst")), "new");
    // Copying a file onto itself succeeds and keeps its content.
    EXPECT_TRUE(CopyFileOver(at("src"), at("src")));
    EXPECT_EQ(ReadFile(at("src")), "new");
    EXPECT_FALSE(CopyFileOver(at("missing"), at("dst")));
    EXPECT_EQ(ReadFile(at("dst")), "new") << "a failed copy leaves the target alone";
}

} // namespace
