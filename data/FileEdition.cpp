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
    addSection(m_pHeader);
    addSection(m_pEdition);
}

QString FileEdition::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileEdition::recordAdded(Table& table, qint64 index)
{
    if (&table != &m_pEdition)
        return;
    static constexpr qsizetype kDbId[] = {0};
    thread_local QString key;
    rowlookup::loweredKey(m_pEdition, index, kDbId, key);
    m_pDicDBId.insertIfAbsent(key, int32_t(index)); // the first row with a DB_ID keeps it
}

int32_t FileEdition::selectEdition(const QString&, const QString&) const
{
    return -1;
}
