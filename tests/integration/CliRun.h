#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string>
#include <vector>

// Running the real lumaslab-cli from the integration tests.

// A word of a command line, from a literal or a QString alike.
struct Word {
    Word(const char* text) : text(QString::fromUtf8(text)) { }
    Word(const QString& text) : text(text) { }
    QString text;
};

// A command line written as a list of words.
class Argv : public QStringList {
public:
    Argv() = default;
    Argv(std::initializer_list<Word> words);
};

struct CliRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

CliRun RunCli(const QStringList& arguments, ChildProcess::ErrorChannel channel = ChildProcess::ErrorChannel::Separate);

// Every command line started at once, each a process of its own; the runs in the same order.
std::vector<CliRun> RunClisAtOnce(const std::vector<QStringList>& commands);

// What a failing case shows: the command, its exit code and both outputs.
std::string Shown(const QStringList& arguments, const CliRun& run);
