// Files from outside (stores, files the user names, imported programs): only regular files are read, never
// more than the reader's bound, and an import takes nothing through a link out of its folder.

#include "StoreTestFixture.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"
#include "schedules/ScheduleFile.h"
#include "shell/JsonUtil.h"
#include "shell/StoreFile.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Adds helpers that make a named pipe and a file of a given size under the fixture's path.
class OutsideFileTest : public StoreTest {
protected:
    // A pipe nobody writes to: opening it for reading would wait for ever.
    QString fifo(const char* name) const
    {
        const QString file = path(QString::fromUtf8(name));
        // Mode 0600 lets the owner open the pipe, so only the file-type check stands between a
        // reader and an open that blocks.
        EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        return file;
    }
    // A file that claims `size` bytes without taking room on disk.
    QString sparse(const char* name, qint64 size) const
    {
        const QString file = path(QString::fromUtf8(name));
        QFile out(file);
        // Both open and resize must succeed, yet the path is returned either way, so a failure
        // shows up here first.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(size));
        return file;
    }
};

TEST_F(OutsideFileTest, OnlyRegularFilesAreReadAndNeverBeyondTheBound)
{
    // The bound below is 16 bytes. Exactly 16 bytes are read, 17 bytes give TooLarge, and an empty
    // file reads as an empty buffer.
    const QString exact = put(QStringLiteral("exact"), QByteArray(16, 'x'));
    const QString folder = path(QStringLiteral("data"));
    const struct {
        QString file;
        FileRead result;
    } cases[] = {
        {exact, FileRead::Read},
        {put(QStringLiteral("over"), QByteArray(17, 'x')), FileRead::TooLarge},
        {put(QStringLiteral("empty"), QByteArray()), FileRead::Read},
        {QStringLiteral("/dev/zero"), FileRead::NotAFile},
        {fifo("pipe"), FileRead::NotAFile},
        {folder, FileRead::NotAFile},
        {path(QStringLiteral("missing")), FileRead::Unreadable},
    };
    for (const auto& c : cases) {
        // Starting from a known value shows that every refusal leaves the output buffer untouched
        // and only Read replaces it.
        QByteArray bytes = "untouched";
        EXPECT_EQ(ReadFileWithin(c.file, 16, bytes), c.result) << c.file.toStdString();
        EXPECT_EQ(bytes, c.result == FileRead::Read ? ReadFile(c.file) : QByteArray("untouched"))
            << c.file.toStdString();
    }

    // The same for every reader built on it: a JSON store file and a schedule file.
    Json::Value value;
    EXPECT_FALSE(ReadJsonFile(QStringLiteral("/dev/zero"), value));
    EXPECT_FALSE(ReadJsonFile(fifo("store.json"), value));
    // The 40 MiB sparse file exceeds the 32 MiB bound named in the message. A readable file yields
    // an empty error text.
    const struct {
        QString file;
        const char* error;
    } schedules[] = {
        {QStringLiteral("/dev/zero"), "is not a regular file (a folder, a device or a pipe); only files are read"},
        {fifo("week.json"), "is not a regular file (a folder, a device or a pipe); only files are read"},
        {sparse("huge.json", 40 * 1024 * 1024), "is larger than 32 MiB, more than such a file can hold"},
        {path(QStringLiteral("absent.json")), "cannot be read"},
        {put(QStringLiteral("week.json.ok"), "[]"), ""},
    };
    for (const auto& c : schedules)
        EXPECT_EQ(ReadScheduleFileAt(c.file).error.toStdString(), c.error) << c.file.toStdString();
}

// What a program folder may hold when it is imported: links that stay inside it, never one that leads out,
// and files only.
TEST_F(OutsideFileTest, ImportTakesNothingThroughALinkOutOfItsFolder)
{
    // A minimal program with one page, one region and no items, enough for the inside folder to
    // import.
    const QByteArray program = R"({"Programs":{"Program":{"Pages":[{"Name":"x","Regions":[{"Items":[]}]}]}}})";
    const QString outside = put(QStringLiteral("elsewhere/Promo.vsn"), program);
    const QString secret = put(QStringLiteral("elsewhere/secret.jpg"), "not the program's");
    QDir().mkpath(path(QStringLiteral("elsewhere/assets")));
    const auto folder = [&](const char* name) {
        const QString made = path(QStringLiteral("import/") + QString::fromUtf8(name));
        QDir().mkpath(made);
        return made;
    };
    const auto link = [](const QString& target, const QString& at) { EXPECT_TRUE(QFile::link(target, at)); };

    // Four folders each break the rule one way. In the first the program file links out, in the
    // second the assets folder does, in the third one asset links to a file outside, and in the
    // fourth one asset is a pipe.
    const QString linkedFile = folder("linked-file");
    link(outside, linkedFile + QStringLiteral("/Promo.vsn"));
    const QString linkedAssets = folder("linked-assets");
    put(QStringLiteral("import/linked-assets/Promo.vsn"), program);
    link(path(QStringLiteral("elsewhere/assets")), linkedAssets + QStringLiteral("/assets"));
    const QString linkedAsset = folder("linked-asset");
    put(QStringLiteral("import/linked-asset/Promo.vsn"), program);
    QDir().mkpath(linkedAsset + QStringLiteral("/assets"));
    link(secret, linkedAsset + QStringLiteral("/assets/a.jpg"));
    const QString pipeAsset = folder("pipe-asset");
    put(QStringLiteral("import/pipe-asset/Promo.vsn"), program);
    QDir().mkpath(pipeAsset + QStringLiteral("/assets"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeAsset + QStringLiteral("/assets/b.jpg")).constData(), 0600), 0);
    // Links inside the folder are fine.
    const QString inside = folder("inside");
    put(QStringLiteral("import/inside/real.vsn"), program);
    put(QStringLiteral("import/inside/assets/a.jpg"), "picture");
    // The program file and one asset are links to other entries in the same folder, which the
    // import follows.
    link(inside + QStringLiteral("/real.vsn"), inside + QStringLiteral("/Promo.vsn"));
    link(inside + QStringLiteral("/assets/a.jpg"), inside + QStringLiteral("/assets/b.jpg"));

    const struct {
        QString folder;
        ImportOutcome outcome;
    } cases[] = {
        {linkedFile, ImportOutcome::LinksOutside},
        {linkedAssets, ImportOutcome::LinksOutside},
        {linkedAsset, ImportOutcome::LinksOutside},
        {pipeAsset, ImportOutcome::NotAFile},
        {inside, ImportOutcome::Imported},
    };
    for (const auto& c : cases) {
        const ImportResult result = ImportProgramFile(c.folder + QStringLiteral("/Promo.vsn"));
        EXPECT_EQ(result.outcome, c.outcome) << c.folder.toStdString() << ": " << result.message.toStdString();
        // A refused import leaves a message and no trace: no program in the list and no program
        // folder.
        if (c.outcome != ImportOutcome::Imported) {
            EXPECT_FALSE(result.message.isEmpty());
            EXPECT_TRUE(LoadPrograms().empty()) << c.folder.toStdString();
            EXPECT_FALSE(QFileInfo::exists(ProgramFolder(QStringLiteral("Promo")))) << c.folder.toStdString();
        }
    }
    // After the inside import, the linked asset b.jpg is stored with the bytes of the file it
    // points to.
    EXPECT_EQ(ReadFile(ProgramAssetsFolder(QStringLiteral("Promo")) + QStringLiteral("/b.jpg")), "picture");
}

} // namespace
