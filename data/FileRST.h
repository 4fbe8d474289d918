#pragma once
// The investigation result (".rst"): base information of the investigated organisation,
// one user row per PC, one software row per program with its installed and licensed
// counts, and one history row per finding. Also grows from per-PC results and other
// investigation results (each such add works on copies of the tables and replaces them
// only when the whole add succeeded).
#include "data/FileFramework.h"
#include "data/PackageFolding.h"
#include "data/Table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class FileHRF;
#include "data/FilePackage.h"
class FileTLS;

class FileRST : public FileFramework {
public:
    static const FileTraits kTraits;

    FileRST();
    ~FileRST() override;

    std::unique_ptr<FilePackage> m_pPackage; // package list for folding; null when it could not be opened
    TableSingle m_pHeader;
    TableSingle m_pBaseInfo;
    TableMulti m_pUserInfo;
    TableMulti m_pSWList;
    TableMulti m_pPCHistory;

    bool saveExport() { return true; }

    // Installed count := number of history rows of each program; licensed count capped
    // at it; PC_COUNT (when the base information has a record) := number of users.
    void historyCounting();
    // Next ID of a table with an `ID` column; -1 without a table.
    int32_t getNewId(const TableMulti* table) const;

    // Merged-list import: opens the name in the merged-list folder, then `addTLS`.
    bool addTLSWithPath(const QString& name);
    bool addTLS(FileTLS* tls) { (void)tls; return true; }

    // The deletes sort their index list in place (highest first) and end with the
    // zero-count drop. Deleting software rows recounts nothing (the licensed counts an
    // investigator typed stay); deleting users or history rows recounts.
    bool deleteSW(QList<int32_t>& indices);
    bool deleteUser(QList<int32_t>& indices);
    // Sets one column of every user row to "-": 0 GROUP_NAME, 1 USER_NAME, 2 PC_NAME, 3 PC_IP.
    bool deleteUserInfo(int32_t choice);
    // Removes the history rows of software row `swRow` at the given positions among that
    // program's history rows (0 = its first history row in table order), lowers that
    // row's installed count by the number removed and caps its licensed count.
    bool deletePCHistory(int32_t swRow, const QList<int32_t>& positions);
    bool deletePCHistory(QList<int32_t>& indices);

    void sortSW() {}
    void sort() {}
    void sort2() {}
    void sort3() {}

    // Aggregation.
    bool mergeRSTWithArray(const QStringList& paths);
    bool mergeRST(FileRST* other);
    bool addHRFWithArray(const QStringList& names, std::unique_ptr<FilePackage> package);
    bool addHRF(FileHRF* hrf);
    int packaging(TableMulti* hrfRows, int32_t userId);

    void sortByFieldName(const QString& name, const QString& subName, bool ascending);
    void moveRecord(int32_t row, bool isUp);
    // Removes every software row whose installed count is numerically 0.
    bool checkZeroCount();
    // Empties the table with that tag (same tag and columns) and answers it; null for
    // a tag of no table of this class. The table object stays the registered one.
    Table* newTable(const QString& tag, bool release);
    void sortPCHistoryWithUserID();
    void sortPCHistoryWithSWID();

protected:
    QString folder() const override;
    // "#HEADER" is always written as "Scrutor2018.<application version>"; the record in
    // memory is left as it is.
    void writeContents(SectionText& out) const override;

private:
    struct Working;
    bool addHRFInto(FileHRF& hrf, Working& work, const PackageFolding& folding);
    bool mergeInto(const FileRST& other, Working& work);
    void commit(Working& work);
};
