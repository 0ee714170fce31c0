#include "CliRun.h"

Argv::Argv(std::initializer_list<Word> words)
{
    for (const Word& word : words)
        append(word.text);
}

CliRun RunCli(const QStringList& arguments, ChildProcess::ErrorChannel channel)
{
    ChildProcess process;
    process.setErrorChannel(channel);
    CliRun run;
    if (!process.start(QStringLiteral(LUMASLAB_CLI_PATH), arguments)) {
        run.err = process.error().toUtf8();
        return run;
    }
    if (!process.waitForFinished(60000))
        process.stop(1000);
    run.code = process.exitCode();
    run.out = process.output();
    run.err = process.errorOutput();
    return run;
}

std::string Shown(const QStringList& arguments, const CliRun& run)
{
    return "lumaslab-cli " + arguments.join(u' ').toStdString() + " -> " + std::to_string(run.code)
        + "\nstdout: " + run.out.toStdString() + "\nstderr: " + run.err.toStdString();
}
