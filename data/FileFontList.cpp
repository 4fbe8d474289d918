/*
 * Reads a font table through the base class and finds its rows in two ways. The file-name lookup
 * grows with each record read, while the DB_ID lookup is filled from the finished table when first
 * asked for.
 */
#include "data/FileFontList.h"

#include "data/PXUserDefaults.h"
#include "data/RowLookup.h"

const FileTraits FileFontList::kTraits{.className = "FileFontList", .folded = true};

FileFontList::FileFontList() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("Version"), tab);
    m_pFontList.setTag(QStringLiteral("#CHECKLIST"));
    m_pFontList.setFieldWithRecord(
        QStringLiteral("DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\t"
                       "PRICE\tSW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\tREG_PATH\tREG\tWEB\tLIC"),
        tab);
    addSection(m_pHeader);
    addSection(m_pFontList);
}

QString FileFontList::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileFontList::willAddRecords(Table& table, qsizetype count)
{
    if (&table == &m_pFontList)
        m_pDicFileName.reserve(m_pDicFileName.size() + count);
}

void FileFontList::recordAdded(Table& table, qint64 index)
{
    // Zero-based place of EXE_FILE in the field list above; it must move with that list.
    constexpr qsizetype kExeFile = 5;
    if (&table != &m_pFontList)
        return;
    QString scratch;
    m_pDicFileName.insertLowered(rowlookup::joinedColumns(m_pFontList, index, kExeFile, 1, scratch), int32_t(index));
}

int32_t FileFontList::getIdByFileName(const QString& name) const
{
    return m_pDicFileName.value(name.toLower());
}

int32_t FileFontList::getIndex(const QString& dbId)
{
    // Filling the map here is why this method is not const. DB_ID is matched with its case, unlike
    // the file name.
    rowlookup::buildOnce(m_pDicDbToIdx, m_pFontList, QStringLiteral("DB_ID"));
    return m_pDicDbToIdx.value(dbId);
}
