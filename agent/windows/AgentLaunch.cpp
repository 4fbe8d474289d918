/*
 * Reads version texts from the reference databases and builds the file name, messages and alerts
 * used at launch. Version queries go through headerVersion(), which picks the file class for a
 * DataFile kind and reads its header; the log and the checklist date both test that the file
 * exists first. The functions keep no state between calls.
 */
#include "agent/windows/AgentLaunch.h"

#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "data/PXUserDefaults.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"

#include <QFileInfo>

namespace agentlaunch {

namespace {

// F must offer openWithFileName() and an m_pHeader table; the version comes from row 0 of that
// table.
template <typename F>
QString versionOf(const QString& path)
{
    F file;
    file.openWithFileName(path, true);
    return file.m_pHeader.select(0, QStringLiteral("Version"));
}

} // namespace

QString headerVersion(DataFile kind, const QString& path)
{
    // No default case, so a compiler can warn when a new kind is added without one.
    switch (kind) {
    case DataFile::Filter: return versionOf<FileFilter>(path);
    case DataFile::Package: return versionOf<FilePackage>(path);
    case DataFile::FontList: return versionOf<FileFontList>(path);
    case DataFile::CheckList: return versionOf<FileCheckList>(path);
    case DataFile::UserCheckList: return versionOf<FileUserCheckList>(path);
    }
    return {};
}

void logDatabaseVersions()
{
    const PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    const std::pair<DataFile, QString> files[] = {
        {DataFile::Filter, s->filterFilePath()},       {DataFile::Package, s->packageFilePath()},
        {DataFile::FontList, s->fontListFilePath()},   {DataFile::CheckList, s->checkListFilePath()},
        {DataFile::UserCheckList, s->userCheckListFilePath()},
    };
    for (const auto& [kind, path] : files) {
        if (QFileInfo::exists(path))
            qCInfo(lcAgent).noquote() << QStringLiteral("'%1': %2").arg(QFileInfo(path).fileName(), headerVersion(kind, path));
    }
}

QString checklistDate(const QString& path)
{
    // A missing file gives an empty text here, not whatever the header lookup answers for an
    // unopened file.
    if (!QFileInfo::exists(path))
        return {};
    return headerVersion(DataFile::CheckList, path);
}

QString serverSettingsMissing(const QString& address, const QString& userName, const QString& department)
{
    if (address.isEmpty())
        return QStringLiteral("서버 주소를 입력해주세요.");
    if (userName.isEmpty())
        return QStringLiteral("사용자명을 입력해주세요.");
    if (department.isEmpty())
        return QStringLiteral("부서명을 입력해주세요.");
    return {};
}

QString forcedRunFileName(const QString& fullName, const QString& today)
{
    // The empty first part leaves the leading underscore: "Kim" and "20240105" give
    // "_Kim_20240105_mac.hrf". One arg() call fills all three places, so a "%3" inside the name is
    // not replaced.
    return QStringLiteral("%1_%2_%3_mac.hrf").arg(QString(), fullName, today);
}

platform::ui::Alert okAlert(const QString& message, platform::ui::AlertStyle style)
{
    platform::ui::Alert alert;
    alert.message = message;
    alert.style = style;
    alert.buttons = {QStringLiteral("확인")};
    return alert;
}

platform::ui::Alert noInstanceLockAlert()
{
    platform::ui::Alert alert = okAlert(QStringLiteral("실행 잠금 파일을 만들 수 없습니다."), platform::ui::AlertStyle::Critical);
    // value(0) yields an empty text when the folder list is empty, where at(0) would be out of
    // range.
    alert.informativeText =
        QStringLiteral("%1 폴더를 확인해 주십시요.").arg(platform::InstanceLock::lockFolders().value(0));
    return alert;
}

} // namespace agentlaunch
