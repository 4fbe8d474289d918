#pragma once
// The console's document kinds as its save panels see them: the type number, the
// folder and file type of each, and the default file names, made safe to join to
// their folder (a company or user name may hold "/" or control characters).
#include <QDateTime>
#include <QString>

#include <optional>

namespace consoledocs {

// The type numbers of the default-name operations.
enum class DocumentType : int { None = -1, PerPc = 0, Merged = 1, Result = 2 };

struct PanelSetup {
    QString folder;   // the panel's start folder
    QString fileType; // "hrf", "tls" or "rst"
};
// Folder and file type of a save panel for `type`; none for DocumentType::None.
std::optional<PanelSetup> panelFor(DocumentType type);

// "<group>_<user>_<yyyyMMdd>_mac".
QString perPcDefaultName(const QString& groupName, const QString& userName, const QDateTime& now);
// "<yyyyMMdd_HHmmss>_mac".
QString mergedDefaultName(const QDateTime& now);
// "<company>_<yyyyMMdd_HHmmss>_mac".
QString resultDefaultName(const QString& companyName, const QDateTime& now);

// The form of a path two tabs are compared by: absolute and cleaned, with symbolic
// links resolved where the file exists. Texts are taken as they stand (never
// percent-decoded).
QString pathKey(const QString& path);
bool samePath(const QString& a, const QString& b);

} // namespace consoledocs
