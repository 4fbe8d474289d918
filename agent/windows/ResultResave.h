#pragma once
// Writing the shown result rows back into the result file, without widgets: the
// "#HEADER", "#USERINFO" and "#SWLIST" records and the host identity text of a
// re-save. Safe on any thread.
#include "agent/PXResultController.h"

#include <QDateTime>
#include <QList>
#include <QString>

class FileHRF;

namespace resave {

// The user information a re-save writes (from the settings at the time of the save).
struct UserInfo {
    QString companyName;
    QString computerName;
    QString userName;
    QString pcType;
    QString hostText; // the host identity text
};

// The settings' "companyName", "computerName", "userName" and "pcType".
UserInfo userInfoFromSettings();

// The host identity text of a re-save from the settings object's summary: the first
// two lines read "내부 ip : " and "외부 ip : ", the first hardware address follows
// "(*) ". Not on the GUI thread: building the summary may wait for the external address.
QString hostTextFromSummary(const QString& summary);
QString buildHostText();

// Fills a new result file: header "0", the time as "yyyyMMdd_HHmmss", "-"; one user
// record (values cleaned, never percent-decoded; empty values "-"); one "#SWLIST" row
// of 22 values per record in list order, folded.
void fill(FileHRF& hrf, const QList<PXResultController>& records, const UserInfo& user, const QDateTime& when);

// Writes the file at `path` (full path) atomically; answers whether it was saved. Logs
// counts only.
bool write(const QString& path, const QList<PXResultController>& records, const UserInfo& user,
           const QDateTime& when);

} // namespace resave
