#pragma once

#include <QString>
#include <QStringList>

// Sends the process log to a fresh file at the given threshold (4: every record) for the life of
// the object, so a test can check which records an operation wrote.
class LogCapture final {
public:
    explicit LogCapture(int threshold = 4);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages (text after "> : ") of the records of one level label ("Err", "Trace", ...).
    QStringList messages(const QString& label) const;
    QString text() const;
    void clear();

private:
    QString m_path;
    int m_previousThreshold;
};
