/*
 * Builds in a temporary store a program of three generated poster pictures and one video file,
 * opens the editor on it in device mode with the second row selected, and saves a grab of the
 * window as program-editor.png in the folder LUMASLAB_SCREENSHOT_DIR names.
 */
#include "ScriptedPrompts.h"
#include "TestEnv.h"
#include "programs/CProgramEditDlg.h"
#include "programs/ProgramStore.h"
#include "shell/Md5.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// A poster-shaped picture of our own: a gradient with a title.
QImage Poster(const QColor& top, const QColor& bottom, const QString& title)
{
    // 348 by 1044 pixels; the title is wrapped and centred in the top area, which stops 500 pixels
    // short of the bottom.
    QImage image(348, 1044, QImage::Format_RGB32);
    QPainter painter(&image);
    // Vertical: the top colour at the top edge fading to the bottom colour at the bottom edge.
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 0, 0, -500), Qt::AlignCenter | Qt::TextWordWrap, title);
    return image;
}

// The program editor on a stored program, for looking at it and for the README. Runs only when
// LUMASLAB_SCREENSHOT_DIR names the folder to write to, e.g. under Xvfb on display :99 with
//   LUMASLAB_SCREENSHOT_DIR=/tmp/shots DISPLAY=:99 tests/netns-run build/tests/ui_tests
//   --gtest_filter='ProgramEditorScreenshotTest.*'
TEST(ProgramEditorScreenshotTest, Editor)
{
    const QString folder = qEnvironmentVariable("LUMASLAB_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the pictures";
    QTemporaryDir data(TestWorkFolder() + QStringLiteral("/shot-XXXXXX"));
    // The store lands in the temporary folder, so saving leaves the user's own programs alone; the
    // variable is not restored afterwards.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    const QString name = QStringLiteral("Spring Sale");
    const QString assets = ProgramAssetsFolder(name);
    QDir().mkpath(assets);
    struct Piece {
        const char* file;
        QColor top, bottom;
        const char* title;
        int effect, speed, seconds;
    };
    const Piece pieces[] = {
        {"spring_sale.jpg", QColor(0xe0, 0x4f, 0x5f), QColor(0x50, 0x1a, 0x6e), "Spring Sale", 2, 2, 10},
        {"new_arrivals.png", QColor(0x1f, 0x8a, 0x70), QColor(0x0b, 0x30, 0x4a), "New Arrivals", 12, 3, 5},
        {"opening_hours.png", QColor(0xf2, 0xa5, 0x41), QColor(0x8c, 0x3b, 0x12), "Open 9-18", 0, 0, 30},
    };
    ProgramRecord record;
    record.name = name.toStdString();
    // A 1044 by 1044 canvas.
    record.width = 1044;
    record.height = 1044;
    for (const Piece& piece : pieces) {
        ProgramItem item;
        item.path = QDir(assets).filePath(QString::fromLatin1(piece.file));
        ASSERT_TRUE(Poster(piece.top, piece.bottom, QString::fromLatin1(piece.title)).save(item.path));
        item.md5 = Md5OfFile(item.path);
        item.type = ItemPicture;
        // Seconds become milliseconds, so 10 gives 10000; effect and speed are stored as given.
        item.duration = piece.seconds * 1000;
        item.effect = piece.effect;
        item.effectSpeed = piece.speed;
        record.items.push_back(item);
    }
    ProgramItem video;
    video.path = QDir(assets).filePath(QStringLiteral("store_tour.mp4"));
    // Bytes that are no video; the item is only listed.
    ASSERT_TRUE(WriteFile(video.path, "not decoded here"));
    video.md5 = Md5OfFile(video.path);
    video.type = ItemVideo;
    record.items.push_back(video);
    ASSERT_TRUE(SaveProgram(record));

    ScriptedPrompts prompts;
    ProgramEditInputs inputs;
    inputs.name = name;
    // Device mode so the Save and Upload button shows in the picture.
    inputs.deviceMode = true;
    inputs.newProgram = false;
    inputs.existingProgram = true;
    inputs.width = record.width;
    inputs.height = record.height;
    CProgramEditDlg dialog(nullptr, prompts, inputs);
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("itemList"));
    // Row 1 is new_arrivals.png, so the option boxes show effect 12.
    list->setCurrentItem(list->topLevelItem(1));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A further 300 ms after exposure gives the window time to paint before the grab.
    QTest::qWait(300);
    const QString path = QDir(folder).filePath(QStringLiteral("program-editor.png"));
    EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
}

} // namespace
