#pragma once
// The font checklist ("fontchecklist.dat"): the fonts the agent recognises, in the
// shape of the main checklist.
#include "data/FileFramework.h"
#include "data/TextKeyMap.h"

#include <QHash>
#include <cstdint>

class FileFontList : public FileFramework {
public:
    static const FileTraits kTraits;

    FileFontList();

    // Row index of the lower-cased EXE_FILE; -1 when absent.
    int32_t getIdByFileName(const QString& name) const;
    // Row index of a DB_ID (exact); the map is built once, on first use.
    int32_t getIndex(const QString& dbId);

    TextKeyMap m_pDicFileName;
    TableSingle m_pHeader;
    TableMulti m_pFontList;
    TextKeyMap m_pDicDbToIdx;

protected:
    QString folder() const override;
    void willAddRecords(Table& table, qsizetype count) override;
    void recordAdded(Table& table, qint64 index) override;
};
