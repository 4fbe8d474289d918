/*
 * Describes the three sections of the package list and answers lookups on them by row number or
 * DB_ID. The constructor defines and registers the tables, and the rows come in through the base
 * class. getPackageIndex then turns a DB_ID into the row number that getProductNameByPackageIndex
 * takes.
 */
#include "data/FilePackage.h"

#include "data/CommonLib.h"
#include "data/PXUserDefaults.h"
#include "data/RowLookup.h"

#include <QDir>
#include <QFileInfo>

const FileTraits FilePackage::kTraits{
    .className = "FilePackage",
    .folded = true,
    .openFailed = "%s(%d) // ERROR : file open fail.(error code: %d)",
    .decryptFailed = "%s(%d) // ERROR : PACKAGE FILE DECRYPT FAIL.",
    .damaged = "%s(%d) // PACKAGE_DAMAGED.",
};

FilePackage::FilePackage() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("Version"), tab);
    m_pPackage.setTag(QStringLiteral("#PACKAGE"));
    m_pPackage.setFieldWithRecord(QStringLiteral("DB_ID\tCOMPANY\tPRODUCT\tSW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\tSUIT"),
                                  tab);
    m_pSub.setTag(QStringLiteral("#SUB"));
    m_pSub.setFieldWithRecord(QStringLiteral("PACKAGE_ID\tNAME\tPRICE\tSUIT"), tab);
    addSection(m_pHeader, "%s(%d) // HEADER DATA INSERT FAIL");
    addSection(m_pPackage, "%s(%d) // PACKAGE DATA INSERT FAIL");
    addSection(m_pSub, "%s(%d) // SUB PACKAGE DATA INSERT FAIL");
}

QString FilePackage::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FilePackage::willSave(const QString& path)
{
    // A bare file name has the parent ".", which is a folder already, so mkdirs runs just for a
    // path whose parent is not there.
    const QString parent = QFileInfo(path).path();
    if (!QFileInfo(parent).isDir())
        CommonLib::mkdirs(parent);
}

QString FilePackage::getProductNameByPackageIndex(int32_t packageIndex, int32_t subIndex) const
{
    const QString product = m_pPackage.select(packageIndex, QStringLiteral("PRODUCT"));
    const QString name = m_pSub.select(subIndex, QStringLiteral("NAME"));
    if (name.isEmpty() || name == QLatin1String("-"))
        return product;
    // Both values go in with one arg call, so a "%1" or "%2" inside PRODUCT is not replaced in
    // turn.
    return QStringLiteral("%1(%2)").arg(product, name);
}

int32_t FilePackage::getPackageIndex(const QString& dbId)
{
    // The map stores row numbers, so a "#PACKAGE" row moved or removed after it is built leaves it
    // out of step.
    rowlookup::buildOnce(m_pDicPackageId2Idx, m_pPackage, QStringLiteral("DB_ID"));
    return m_pDicPackageId2Idx.value(dbId);
}
