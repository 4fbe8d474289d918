#pragma once
// The edition list ("edition.dat"): editions with names and prices.
#include "data/FileFramework.h"
#include "data/TextKeyMap.h"

#include <QHash>
#include <cstdint>

class FileEdition : public FileFramework {
public:
    static const FileTraits kTraits;

    FileEdition();

    int32_t selectEdition(const QString& name, const QString& root) const;

    TextKeyMap m_pDicDBId; // lower-cased DB_ID -> the first row that has it
    TableSingle m_pHeader;
    TableMulti m_pEdition;

protected:
    QString folder() const override;
    void recordAdded(Table& table, qint64 index) override;
};
