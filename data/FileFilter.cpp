/*
 * Lays out a header and a software table, and indexes each software row by its four values as the
 * base class reads it, so that one text lookup finds the row.
 */
#include "data/FileFilter.h"

#include "data/PXUserDefaults.h"
#include "data/RowLookup.h"

const FileTraits FileFilter::kTraits{.className = "FileFilter", .folded = true};

FileFilter::FileFilter() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("Version"), tab);
    m_pSWList.setTag(QStringLiteral("#SWLIST"));
    m_pSWList.setFieldWithRecord(QStringLiteral("COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE"), tab);
    addSection(m_pHeader);
    addSection(m_pSWList);
}

QString FileFilter::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileFilter::recordAdded(Table& table, qint64 index)
{
    if (&table != &m_pSWList)
        return;
    QString scratch;
    // The key is columns 0 to 3 joined by TAB: a row A, B, 1, C is stored under "a\tb\t1\tc".
    m_pDicFilter.insertLowered(rowlookup::joinedColumns(m_pSWList, index, 0, 4, scratch), int32_t(index));
}

int32_t FileFilter::getIdByFilter(const QString& text) const
{
    return m_pDicFilter.value(text.toLower());
}
