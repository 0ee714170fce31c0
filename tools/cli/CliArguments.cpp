/*
 * Reads one command's words by taking them out of a list. Options and flags are removed wherever
 * they stand, positional words come from the front, and finish fails on anything left. Each
 * problem is thrown as a CliError carrying exit code 2, 3 or 1.
 */
#include "CliArguments.h"

void UsageError(const QString& message)
{
    throw CliError{ExitUsage, message};
}

void LocalError(const QString& message)
{
    throw CliError{ExitLocal, message};
}

void DisplayError(const QString& message)
{
    throw CliError{ExitDisplay, message};
}

QString Arguments::next(const char* what)
{
    if (m_words.isEmpty())
        UsageError(QStringLiteral("missing ") + QLatin1String(what));
    return m_words.takeFirst();
}

QStringList Arguments::rest()
{
    QStringList words;
    words.swap(m_words);
    return words;
}

bool Arguments::flag(const char* name)
{
    // Removes every copy, so a repeated flag still reads true and leaves nothing for finish.
    return m_words.removeAll(QLatin1String(name)) > 0;
}

std::optional<QString> Arguments::option(const char* name)
{
    const QString key = QLatin1String(name);
    // Only the first occurrence is taken; a repeat stays in the list for finish to reject.
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_words[i] == key) {
            if (i + 1 == m_words.size())
                UsageError(key + QStringLiteral(" needs a value"));
            const QString value = m_words[i + 1];
            m_words.remove(i, 2);
            return value;
        }
        // "--name=" with nothing after it yields an empty value, not an error.
        if (m_words[i].startsWith(key + u'=')) {
            const QString value = m_words[i].mid(key.size() + 1);
            m_words.remove(i);
            return value;
        }
    }
    return std::nullopt;
}

void Arguments::finish() const
{
    if (!m_words.isEmpty())
        UsageError(QStringLiteral("unexpected argument \"") + m_words.first() + u'"');
}

int Arguments::Number(const QString& text, const char* what, int minimum, int maximum)
{
    bool ok = false;
    // Worked: Number("7", "COUNT", 1, 5) parses but is out of range, and throws "COUNT must be a
    // whole number from 1 to 5, not "7"".
    const int value = text.toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum)
        UsageError(QLatin1String(what)
            + QStringLiteral(" must be a whole number from %1 to %2, not \"").arg(minimum).arg(maximum) + text + u'"');
    return value;
}

QString Arguments::OneOf(const QString& text, const char* what, const QStringList& choices)
{
    if (!choices.contains(text))
        UsageError(QLatin1String(what) + QStringLiteral(" must be one of ") + choices.join(u'|')
            + QStringLiteral(", not \"") + text + u'"');
    return text;
}
