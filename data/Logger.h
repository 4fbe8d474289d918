#pragma once
// The inspection log: one file per day and machine in the log folder,
// "<day yyyyMMdd>/<serial number>.log", holding the last run of that day:
//   4 bytes   L, the header's byte length, signed 32-bit little-endian
//   L bytes   the header, a pretty-printed JSON object in UTF-16LE after a BOM
//   rest      one line per examined path: BOM + path in UTF-16LE, BOM + "\n"
// The run's end time is written into the header in place when the run ends.
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <cstdint>

class Logger {
public:
    // A writer with nothing set (setupInstance fixes its path).
    Logger() = default;
    // Reads the header of an existing log; the properties stay empty when the file
    // cannot be read or holds no valid header.
    explicit Logger(const QString& filePath);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The writer of this process, made on first use with setupInstance.
    static Logger* sharedInstance();

    // Fixes the day's path (today, at this call) and makes its folder.
    void setupInstance();
    // Starts the day's log afresh: removes it and writes the header of a new run.
    void startInspect();
    // Appends one path line.
    void appendFilePath(const QString& path);
    // Writes the end time into the header.
    void finishInspect();

    QString userName() const;
    void setUserName(const QString& value);
    QString company() const;
    void setCompany(const QString& value);
    QString pcName() const;
    void setPcName(const QString& value);
    QString HRFFileName() const;
    void setHRFFileName(const QString& value);
    QString IPAddress() const;
    void setIPAddress(const QString& value);
    QString startTime() const;
    void setStartTime(const QString& value);
    QString endTime() const;
    void setEndTime(const QString& value);
    QString memo() const;
    void setMemo(const QString& value);
    QString filePath() const;
    void setFilePath(const QString& value);

private:
    mutable QMutex m_mutex;
    QJsonObject metaData;
    int32_t metaDataLength = 0;
    QString _userName;
    QString _company;
    QString _pcName;
    QString _HRFFileName;
    QString _IPAddress;
    QString _startTime;
    QString _endTime;
    QString _memo;
    QString _filePath;
};
