#pragma once

#include "TestEnv.h"
#include "shell/Log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Each test gets its own data folder and log file, also when the binary runs outside the test runner.
class StoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        SetLogFilePath(path(QStringLiteral("test.log")).toStdString());
    }
    void TearDown() override { SetLogFilePath({}); }

    QString path(const QString& relative) const { return m_root.path() + u'/' + relative; }
    QString programs() const { return path(QStringLiteral("data/Lumaslab/Programs")); }
    QString programsPath(const QString& relative) const { return programs() + u'/' + relative; }
    QByteArray logText() const { return ReadFile(path(QStringLiteral("test.log"))); }

    // Writes a file below the test's root, making its folders.
    QString put(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(WriteFile(file, bytes)) << file.toStdString();
        return file;
    }

    // Every file below a folder with its bytes, to show what an operation changed.
    static std::map<QString, QByteArray> Snapshot(const QString& folder)
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files[QDir(folder).relativeFilePath(file)] = ReadFile(file);
        }
        return files;
    }

    // The folder's entries whose name starts with the text.
    static QStringList EntriesStartingWith(const QString& folder, const QString& start)
    {
        return QDir(folder).entryList({start + u'*'}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_root{TestWorkFolder() + QStringLiteral("/store-XXXXXX")};
};
