/*
 * Gives each document kind its save folder and file type, builds the default file names, and
 * reduces paths to a form in which different spellings of one file compare equal.
 */
#include "console/ConsoleDocuments.h"

#include "data/FieldText.h"
#include "data/PXUserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace consoledocs {

namespace {

// Every name here ends in "_mac", so a usable name is always left.
QString safe(const QString& name)
{
    return safeResultFileName(name).value_or(QStringLiteral("_mac"));
}

} // namespace

std::optional<PanelSetup> panelFor(DocumentType type)
{
    const PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    switch (type) {
    case DocumentType::PerPc:
        return PanelSetup{s->HRFFolderPath(), QStringLiteral("hrf")};
    case DocumentType::Merged:
        return PanelSetup{s->TLSFolderPath(), QStringLiteral("tls")};
    case DocumentType::Result:
        return PanelSetup{s->RSTFolderPath(), QStringLiteral("rst")};
    case DocumentType::None:
        break;
    }
    return std::nullopt;
}

// One arg() call fills all three places at once, so a "%1" inside a group name is not replaced by
// the user name.
QString perPcDefaultName(const QString& groupName, const QString& userName, const QDateTime& now)
{
    return safe(QStringLiteral("%1_%2_%3_mac").arg(groupName, userName, now.toString(QStringLiteral("yyyyMMdd"))));
}

QString mergedDefaultName(const QDateTime& now)
{
    return safe(QStringLiteral("%1_mac").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

QString resultDefaultName(const QString& companyName, const QDateTime& now)
{
    return safe(QStringLiteral("%1_%2_mac").arg(companyName, now.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

QString pathKey(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    // canonicalFilePath() resolves links but answers empty text for a file that does not exist,
    // hence the two fallbacks.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not there (yet): the folder may exist and be reached through a link.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    // Neither file nor folder exists, so links stay unresolved and only "." , ".." and doubled
    // slashes are cleaned away.
    return QDir::cleanPath(info.absoluteFilePath());
}

// An empty path equals nothing, not even another empty one.
bool samePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && pathKey(a) == pathKey(b);
}

} // namespace consoledocs
