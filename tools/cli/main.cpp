/*
 * Entry point: converts the words after the program name from the local encoding, runs
 * RunCommandLine on them, flushes output and returns its exit code.
 */
#include "CommandTable.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumaslab"));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int code = RunCommandLine(arguments);
    std::fflush(nullptr);
    return code;
}
