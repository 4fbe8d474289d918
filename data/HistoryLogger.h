#pragma once
// The history log: one growing UTF-8 text file, "history.log" in the log folder,
// with a line when a run starts matching and one when it completes.
#include <QMutex>
#include <QString>

class QDateTime;

class HistoryLogger {
public:
    HistoryLogger() = default;
    // The writer of this process, made on first use with setupInstance.
    static HistoryLogger* sharedInstance();

    // Fixes the path in the log folder and creates the file empty when missing.
    void setupInstance();
    // Appends the line and "\n" in UTF-8.
    void append(const QString& line);

    QString filePath() const;
    void setFilePath(const QString& path);

    // The lines of a run, dated now: start with an option word ("기본" when the
    // word is empty) and completion with the elapsed-time text and the item count.
    static QString startLine(const QString& option);
    static QString finishLine(const QString& elapsed, long count);

private:
    mutable QMutex m_mutex;
    QString _filePath;
};
