#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// Readable Qt texts in test failure messages.
void PrintTo(const QString& text, std::ostream* out);

// True when the test runs inside its own network namespace where only loopback exists.
bool InPrivateNetns();

// Tests that need a private network namespace call this first.
#define LUMASLAB_REQUIRE_NETNS()                                                                                       \
    do {                                                                                                               \
        if (!InPrivateNetns())                                                                                         \
            GTEST_SKIP() << "needs a private network namespace: run through the test runner as root or with "          \
                            "user namespaces enabled";                                                                 \
    } while (false)

// The private work folder the test runner made for this test (a temporary folder otherwise).
QString TestWorkFolder();

// Runs a program with an argument list and waits; returns its exit code (-1 when it did not run).
int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr);

// Polls the condition (processing Qt events in between) until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Writes bytes to a file, creating or replacing it.
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
#ifdef LUMASLAB_SOURCE_DIR
// A file of tests/fixtures.
inline QByteArray Fixture(const char* name)
{
    return ReadFile(QString::fromUtf8(LUMASLAB_SOURCE_DIR "/tests/fixtures/") + QString::fromUtf8(name));
}
#endif
qint64 FileSizeOf(const QString& path); // -1 when missing

// The piece `count` times over: large or deeply nested texts for the readers.
std::string Repeat(const std::string& piece, size_t count);
