#pragma once
// The filter list ("macfilterlist.dat"): software the agent leaves out of a result.
#include "data/FileFramework.h"
#include "data/TextKeyMap.h"

#include <QHash>
#include <cstdint>

class FileFilter : public FileFramework {
public:
    static const FileTraits kTraits;

    FileFilter();

    // Row index of the lower-cased "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE"; -1 when absent.
    int32_t getIdByFilter(const QString& text) const;

    TextKeyMap m_pDicFilter;
    TableSingle m_pHeader;
    TableMulti m_pSWList;

protected:
    QString folder() const override;
    void recordAdded(Table& table, qint64 index) override;
};
