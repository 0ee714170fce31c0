#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QTest>

// The folder for pictures of dialogs (LUMASLAB_SCREENSHOT_DIR), empty when none are wanted. Taken under Xvfb:
//   LUMASLAB_TEST_NETNS=1 LUMASLAB_SCREENSHOT_DIR=/tmp/shots DISPLAY=:99 tests/netns-run build/tests/ui_tests
//   --gtest_filter='*Screenshot*'
inline QString DialogPictureFolder()
{
    return qEnvironmentVariable("LUMASLAB_SCREENSHOT_DIR");
}

// Shows the dialog, lets it paint and saves it as <name>.png in the picture folder.
inline void SaveDialogPicture(QDialog& dialog, const char* name)
{
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(DialogPictureFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
}
