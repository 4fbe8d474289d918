#pragma once
// The merged list (".tls"): many per-PC results gathered into one document - one user
// row per PC, one software row per distinct program with the number of findings, one
// history row per finding and the key list of programs found in no checklist. Built on
// the console's merge thread with progress and cancel.
#include "data/FileFramework.h"
#include "data/PXProgressBarDelegate.h"
#include "data/PackageFolding.h"
#include "data/Table.h"

#include <QStringList>
#include <atomic>
#include <memory>

class FileHRF;
#include "data/FilePackage.h"

class FileTLS : public FileFramework {
public:
    static const FileTraits kTraits;

    FileTLS();
    ~FileTLS() override;

    std::unique_ptr<FilePackage> m_pPackage; // package list for folding; null when it could not be opened
    TableSingle m_pHeader;
    TableMulti m_pUserInfo;
    TableMulti m_pSWList;
    TableMulti m_pPCHistory;
    TableMulti m_pKeyList;

    bool saveExport(const QString& any) { (void)any; return true; }
    // Next ID of a table with an `ID` column; -1 (logged) without a table.
    int32_t getNewId(const TableMulti* table) const;

    // Adds the per-PC results named relative to the per-PC result folder; no progress,
    // no cancel. A given package list replaces the held one.
    bool addHRF(const QStringList& names, std::unique_ptr<FilePackage> package);
    // The merge: adds the named per-PC results in order, reporting each one added to the
    // delegate, and stops before the next file once cancelled (answer false). A file that
    // cannot be read or whose user record is refused is skipped and named in
    // `skippedFiles`; the merge goes on with the rest.
    bool addHRF(const QStringList& names, bool isFullPath, std::unique_ptr<FilePackage> package);
    // Adds one opened per-PC result.
    bool addHRF(FileHRF* hrf);
    // Folds complete package editions among `hrfRows` into package rows; answers how many.
    int packaging(TableMulti* hrfRows, int32_t userId);

    // The names given to the last merge that were skipped, in merge order.
    QStringList skippedFiles() const { return m_skipped; }

    void sort() {}
    void sort(Table* table, const QString& fieldName, bool ascending) { (void)table, (void)fieldName, (void)ascending; }
    // Puts the history rows of each user together, in user order; rows of no user go.
    void sortPCHistoryWithUserID();

    // Any thread: the running merge stops before its next file. Never cleared.
    void cancelAddHRF() { processCanceled.store(true); }
    bool isCanceled() const { return processCanceled.load(); }

    PXProgressBarDelegate* delegate() const { return _delegate.load(); }
    void setDelegate(PXProgressBarDelegate* delegate) { _delegate.store(delegate); }

protected:
    QString folder() const override;
    // Logs the number of history rows whenever the text is built.
    void willWriteContents() const override;

private:
    struct Merge;
    bool addOne(FileHRF* hrf, Merge& merge);
    bool addFiles(const QStringList& names, bool isFullPath, bool withProgress);

    std::atomic<bool> processCanceled{false};
    std::atomic<PXProgressBarDelegate*> _delegate{nullptr};
    QStringList m_skipped;
};
