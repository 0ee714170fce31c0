#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line ends with.
enum ExitCode : int {
    ExitDone = 0,
    ExitDisplay = 1, // the display did not answer or refused
    ExitUsage = 2, // a usage error; the usage text follows the message
    ExitLocal = 3, // a local error: store, file, drive
};

// Ends a command with an exit code and a message for standard error (which may be empty).
struct CliError {
    ExitCode code;
    QString message;
};

[[noreturn]] void UsageError(const QString& message);
[[noreturn]] void LocalError(const QString& message);
[[noreturn]] void DisplayError(const QString& message);

// The words of one command after its name, taken as the command reads them. Anything missing, left over
// or malformed is a usage error.
class Arguments final {
public:
    explicit Arguments(QStringList words) : m_words(std::move(words)) { }

    // The next word, named for the message when it is missing ("ADDRESS").
    QString next(const char* what);
    bool atEnd() const { return m_words.isEmpty(); }
    // Every word left.
    QStringList rest();

    // Takes "--name" from the words left, wherever it stands.
    bool flag(const char* name);
    // Takes "--name VALUE" or "--name=VALUE" from the words left.
    std::optional<QString> option(const char* name);

    // Nothing may be left.
    void finish() const;

    // A whole decimal number within the range; `what` names it in the message.
    static int Number(const QString& text, const char* what, int minimum, int maximum);
    // One of the given words.
    static QString OneOf(const QString& text, const char* what, const QStringList& choices);

private:
    QStringList m_words;
};
