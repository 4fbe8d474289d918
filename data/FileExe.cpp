/*
 * Lays out one header record and two record tables for an export that the base class writes from
 * the registered sections, in their order.
 */
#include "data/FileExe.h"

#include "data/PXUserDefaults.h"

// With readable false, opening logs the name and returns false before touching the file or the
// tables. In writeFailed the first %d receives the source line, the second the
// QFileDevice::WriteError code.
const FileTraits FileExe::kTraits{
    .className = "FileExe",
    .readable = false,
    .logsRecordText = false,
    .writeFailed = "%s (%d) // error code? %d",
};

FileExe::FileExe() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#INFOMATION"));
    m_pHeader.setFieldWithRecord(QStringLiteral("Registry Count\tEXE File Count\tCreate Date"), tab);
    m_pRegiInfo.setTag(QStringLiteral("#REGI"));
    m_pRegiInfo.setFieldWithRecord(QStringLiteral("ID\tProduct\tFileAppNames\tVersions\tCompany"), tab);
    m_pExeInfo.setTag(QStringLiteral("#EXE"));
    m_pExeInfo.setFieldWithRecord(
        QStringLiteral("ID\tCompany\tProduct\tVersions\tFileAppNames\tFileSize\tSha1\tPath"), tab);
    addSection(m_pHeader);
    addSection(m_pRegiInfo);
    addSection(m_pExeInfo);
}

QString FileExe::folder() const
{
    return PXUserDefaults::standardUserDefaults()->HRFFolderPath();
}

bool FileExe::saveExportWithPath(const QString&)
{
    return false;
}
