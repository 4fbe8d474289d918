#pragma once
// The main checklist ("macchecklist.dat") and the user checklist
// ("userchecklist.dat"): a "#HEADER" record with the database's `Version`, then one
// "#CHECKLIST" record per product version. Both are reference databases: their text
// is accent-folded before it is encoded.
#include "data/FileFramework.h"
#include "data/TextKeyMap.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

class FileCheckList : public FileFramework {
public:
    static const FileTraits kTraits;

    FileCheckList();

    // Row index of the lower-cased EXE_FILE; -1 when absent.
    int32_t getIdByFileName(const QString& name) const;
    // Row index of the lower-cased "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE"; -1 when absent.
    int32_t getIdByProperty(const QString& text) const;
    // Row index of a DB_ID (exact). The map is built once, on the first call that
    // finds it empty and the table not; later row changes do not reach it.
    int32_t getIndex(const QString& dbId);
    // DISP_COMPANY and DISP_PRODUCT of every row, in row order.
    void initCompanyAndProduct();

    TextKeyMap m_pDicProperty;
    TextKeyMap m_pDicFileName;
    QStringList m_pArrCompany;
    QStringList m_pArrProduct;
    TableSingle m_pHeader;
    TableMulti m_pCheckList;
    TextKeyMap m_pDicDbToIdx;

protected:
    QString folder() const override;
    void willAddRecords(Table& table, qsizetype count) override;
    void recordAdded(Table& table, qint64 index) override;
};

class FileUserCheckList : public FileFramework {
public:
    static const FileTraits kTraits;

    FileUserCheckList();

    bool _new() { return false; }
    void _close() {}

    int32_t getIdByFileName(const QString& name) const;
    int32_t getIdByProperty(const QString& text) const;
    int32_t getIndex(const QString& dbId);
    // Sets the eight descriptive values of one row; typed text, so each value is
    // cleaned of control characters first.
    void changeValue(int32_t row, const QString& company, const QString& product, const QString& version,
                     const QString& originalFile, const QString& exeFile, const QString& dispCompany,
                     const QString& dispProduct, const QString& price);

    TextKeyMap m_pDicProperty;
    TextKeyMap m_pDicFileName;
    TableSingle m_pHeader;
    TableMulti m_pCheckList;
    TextKeyMap m_pDicDbToIdx;

protected:
    QString folder() const override;
    void willAddRecords(Table& table, qsizetype count) override;
    void recordAdded(Table& table, qint64 index) override;
};
