/*
 * Starts the lumaslab-cli executable built in as LUMASLAB_CLI_PATH and gathers its exit code and
 * both outputs into a CliRun. RunCli runs one command to its end. RunClisAtOnce starts every
 * command before it waits on any, so the commands overlap. Shown formats a run for a failure
 * message.
 */
#include "CliRun.h"

#include <memory>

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
    // When the start fails, code stays -1 and err holds the process's error text; nothing else is
    // read.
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

std::vector<CliRun> RunClisAtOnce(const std::vector<QStringList>& commands)
{
    std::vector<std::unique_ptr<ChildProcess>> processes;
    std::vector<CliRun> runs(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        processes.push_back(std::make_unique<ChildProcess>());
        processes[i]->setErrorChannel(ChildProcess::ErrorChannel::Separate);
        if (!processes[i]->start(QStringLiteral(LUMASLAB_CLI_PATH), commands[i]))
            runs[i].err = processes[i]->error().toUtf8();
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!processes[i]->waitForFinished(60000))
            processes[i]->stop(1000);
        runs[i].code = processes[i]->exitCode();
        runs[i].out = processes[i]->output();
        // Appended rather than assigned, so a start failure's text from the first loop stays ahead
        // of any error output.
        runs[i].err += processes[i]->errorOutput();
    }
    return runs;
}

std::string Shown(const QStringList& arguments, const CliRun& run)
{
    return "lumaslab-cli " + arguments.join(u' ').toStdString() + " -> " + std::to_string(run.code)
        + "\nstdout: " + run.out.toStdString() + "\nstderr: " + run.err.toStdString();
}
