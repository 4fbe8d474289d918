/*
 * Lays out a one-record header and a table of editions, and indexes the editions by lower-cased
 * DB_ID while the base class reads the file.
 */
#include "data/FileEdition.h"

#include "data/PXUserDefaults.h"
#include "data/RowLookup.h"

const FileTraits FileEdition::kTraits{.className = "FileEdition", .folded = true};

FileEdition::FileEdition() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("Version"), tab);
    m_pEdition.setTag(QStringLiteral("#EDITION"));
    m_pEdition.setFieldWithRecord(QStringLiteral("DB_ID\tNAME\tPRICE\tFILE_NAME"), tab);
    // Registration order is the order of the sections in a saved file; reading finds them by tag.
    addSection(m_pHeader);
    addSection(m_pEdition);
}

QString FileEdition::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileEdition::recordAdded(Table& table, qint64 index)
{
    // Header records arrive here too and must not enter the edition lookup.
    if (&table != &m_pEdition)
        return;
    QString scratch;
    // The first row with a DB_ID keeps it.
    m_pDicDBId.insertLoweredIfAbsent(rowlookup::joinedColumns(m_pEdition, index, 0, 1, scratch), int32_t(index));
}

int32_t FileEdition::selectEdition(const QString&, const QString&) const
{
    return -1;
}
