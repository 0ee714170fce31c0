/*
 * Runs the command-line tool. RunCommandLine answers help and --version, starts the log from an
 * optional leading --log-level, and finds the command with the longest matching name. It then runs
 * that command on the words after the name, or hands a tag target to RunOnTaggedDisplays. A thrown
 * CliError becomes the exit code; after a usage error the command's own usage is shown. Help goes
 * to standard output, usage and errors to standard error.
 */
#include "CommandTable.h"

#include "CliOutput.h"
#include "DisplayCommands.h"
#include "FleetCommands.h"
#include "GroupCommands.h"
#include "StoreCommands.h"
#include "shell/AppVersion.h"
#include "shell/Startup.h"

#include <QTextStream>

#include <algorithm>

namespace {

constexpr char kProgram[] = "lumaslab-cli";

const std::vector<Command>& Commands()
{
    // Built once on first use; this order is the order of the general listing.
    static const std::vector<Command> commands = [] {
        std::vector<Command> all = DisplayCommandTable();
        for (const Command& command : StoreCommandTable())
            all.push_back(command);
        for (const Command& command : GroupCommandTable())
            all.push_back(command);
        for (const Command& command : FleetCommandTable())
            all.push_back(command);
        return all;
    }();
    return commands;
}

QStringList UsageLines(const Command& command)
{
    // A usage string may hold several forms, one per line.
    return QString::fromUtf8(command.usage).split(u'\n');
}

QString GeneralUsage()
{
    QString text = QStringLiteral("Usage: %1 [--log-level 1|2|3|4] COMMAND ...\n       %1 --version\n\nCommands:\n")
                       .arg(QLatin1String(kProgram));
    for (const Command& command : Commands()) {
        const QStringList lines = UsageLines(command);
        for (const QString& line : lines)
            text += QStringLiteral("  ") + line + u'\n';
        text += QStringLiteral("      ") + QString::fromUtf8(command.summary) + u'\n';
    }
    text += QStringLiteral(
        "\nADDRESS is a display's IPv4 address; GROUP a stored group's or cascade's serial number or "
        "name.\nData goes to standard output, one JSON line per record; messages go to standard "
        "error.\n\"%1 COMMAND --help\" tells more of one command.\n"
        "--log-level writes the application's log (Lumaslab/Logs/Lumaslab.log): 1 errors and "
        "information,\n2 errors only (also without the option), 3 adds debugging, 4 adds every "
        "request and reply.\n\nExit codes: 0 done; 1 the display (or a group's member) did not answer "
        "or refused;\n2 usage error; 3 local error (store, file, drive).\n")
                .arg(QLatin1String(kProgram));
    return text;
}

QString CommandUsage(const Command& command)
{
    QString text;
    const QStringList lines = UsageLines(command);
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + QLatin1String(kProgram) + u' '
            + lines[i] + u'\n';
    return text;
}

QString CommandHelp(const Command& command)
{
    QString text = CommandUsage(command) + u'\n' + QString::fromUtf8(command.summary) + u'\n';
    if (command.details[0] != '\0')
        text += u'\n' + QString::fromUtf8(command.details) + u'\n';
    text += QStringLiteral("\nExample: %1 ").arg(QLatin1String(kProgram)) + QString::fromUtf8(command.example) + u'\n';
    return text;
}

// The command whose name the words begin with, the longest name winning; null when none.
const Command* FindCommand(const QStringList& words, qsizetype& nameWords)
{
    const Command* found = nullptr;
    for (const Command& command : Commands()) {
        const QStringList name = QString::fromUtf8(command.name).split(u' ');
        // A name of several words matches only when it equals the first words exactly.
        if (name.size() > words.size() || words.mid(0, name.size()) != name)
            continue;
        // The longer name wins, and on a tie the earlier entry stays. nameWords is written only on
        // a match, so the caller starts it at 0.
        if (!found || name.size() > nameWords) {
            found = &command;
            nameWords = name.size();
        }
    }
    return found;
}

// "program" alone, or "program --help": every command of that family.
QString FamilyUsage(const QString& word)
{
    QString text;
    for (const Command& command : Commands()) {
        // The trailing space makes the word match a whole first word of a name, not part of one.
        if (QString::fromUtf8(command.name).startsWith(word + u' '))
            text += CommandUsage(command);
    }
    return text;
}

bool WantsHelp(const QStringList& words)
{
    return words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"));
}

int Usage(const QString& message, const QString& usage)
{
    if (!message.isEmpty())
        Say(QLatin1String(kProgram) + QStringLiteral(": ") + message);
    // Trimmed because Say adds its own newline.
    Say(usage.trimmed());
    return ExitUsage;
}

int Help(const QString& text)
{
    PrintText(text.toStdString());
    return ExitDone;
}

// Takes "--log-level N" from the front and starts the log as the application does.
bool StartLog(QStringList& words, QString& error)
{
    QString level;
    if (!words.isEmpty() && words.first().startsWith(QStringLiteral("--log-level="))) {
        // 12 is the length of "--log-level=", so "--log-level=3" yields "3".
        level = words.takeFirst().mid(12);
    } else if (!words.isEmpty() && words.first() == u"--log-level") {
        words.removeFirst();
        if (words.isEmpty()) {
            error = QStringLiteral("--log-level needs a value");
            return false;
        }
        level = words.takeFirst();
    } else {
        StartLogging({});
        return true;
    }
    // A threshold of 0 marks a level outside 1 to 4.
    if (LogThresholdFromCommandLine(level) == 0) {
        error = QStringLiteral("--log-level must be 1, 2, 3 or 4, not \"") + level + u'"';
        return false;
    }
    StartLogging(level);
    return true;
}

} // namespace

int RunCommandLine(const QStringList& arguments)
{
    QStringList words = arguments;
    QString error;
    if (words.isEmpty())
        return Usage(QStringLiteral("missing COMMAND"), GeneralUsage());
    // These count only as the first word, and they are answered before any log is started.
    if (words.first() == u"--help" || words.first() == u"-h" || words.first() == u"help")
        return Help(GeneralUsage());
    if (words.first() == u"--version")
        return Help(QLatin1String(kProgram) + u' ' + QLatin1String(kVersionText) + u'\n');
    if (!StartLog(words, error))
        return Usage(error, GeneralUsage());
    // "--log-level 3" alone leaves no command.
    if (words.isEmpty())
        return Usage(QStringLiteral("missing COMMAND"), GeneralUsage());

    qsizetype nameWords = 0;
    const Command* command = FindCommand(words, nameWords);
    if (!command) {
        // No full name matched, but if the first word starts some names, that family's usages are
        // shown: as help with -h or --help, otherwise as a usage error.
        const QString family = FamilyUsage(words.first());
        if (!family.isEmpty())
            return WantsHelp(words)
                ? Help(family)
                : Usage(QStringLiteral("missing or unknown ") + words.first() + QStringLiteral(" command"), family);
        return Usage(QStringLiteral("unknown command \"") + words.first() + u'"', GeneralUsage());
    }
    Arguments rest(words.mid(nameWords));
    if (WantsHelp(words.mid(nameWords)))
        return Help(CommandHelp(*command));
    try {
        // The ADDRESS is the first word that is not an option.
        const QStringList after = words.mid(nameWords);
        // The first word not starting with '-' is taken as the target. If the command accepts tags
        // and that word names one, the raw words go to RunOnTaggedDisplays instead of the
        // command's own run.
        const auto target = std::find_if(after.begin(), after.end(), [](const QString& w) { return !w.startsWith(u'-'); });
        if (command->takesTag && target != after.end() && IsTagTarget(*target))
            RunOnTaggedDisplays(*command, after);
        else
            command->run(rest);
    } catch (const CliError& failure) {
        // Other failures print only their message and exit with their own code.
        if (failure.code == ExitUsage)
            return Usage(failure.message, CommandUsage(*command));
        Say(failure.message);
        return failure.code;
    }
    return ExitDone;
}
