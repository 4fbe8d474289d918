#pragma once
// Package folding, shared by the merged list and the investigation result: when the
// component rows of one edition of a package suite are among a per-PC result's
// software rows, they are replaced by one package row (row kind "0") in the target
// list. The package rows are read once per merge: the held package list's, then the
// other platform's list appended.
#include "data/ResultRows.h"
#include "data/Table.h"

#include <QHash>
#include <QString>
#include <memory>

class FilePackage;

// The package list at the package file path, or null when it cannot be opened.
std::unique_ptr<FilePackage> openPackageList();

class PackageFolding {
public:
    // The two lists differ only in the log lines and in the investigation result's
    // thirteenth column (`RIGHT_CNT`, "0") of a new package row.
    enum class Kind { MergedList, InvestigationResult };

    // Where folded packages go: the list's software and history tables, the index of
    // its software rows and its next software ID, all kept in step by the folding.
    struct Target {
        TableMulti& swList;
        TableMulti& history;
        resultrows::SoftwareRowIndex& index;
        resultrows::NextId& nextSwId;
    };

    explicit PackageFolding(Kind kind) : m_kind(kind) {}

    // Reads the package rows for one merge. When `held` is empty a package list is
    // opened from the package file path and kept there; when none can be opened the
    // folding stays off (logged once) and `fold` answers 0.
    void prepare(std::unique_ptr<FilePackage>& held);
    // The same from tables already in memory: the working package and edition rows and
    // the package-id map (package DB_ID -> ";"-separated edition row indices).
    void prepare(const TableMulti& packages, const TableMulti& subs, const QHash<QString, QString>& packageIds);

    bool isReady() const { return m_ready; }

    // One pass over the packages; answers how many were folded. Callers repeat it
    // while it answers more than 0.
    int fold(TableMulti& hrfRows, int32_t userId, Target target) const;

private:
    struct Noted {
        qsizetype row;
        QString dbId;
    };
    bool foldOne(qsizetype package, const QString& packageIds, TableMulti& hrfRows, int32_t userId,
                 Target& target) const;
    QString joined(const TableMulti& hrfRows, const QList<qsizetype>& rowsDescending, const QString& field) const;
    void dropRows(TableMulti& hrfRows, const QList<qsizetype>& rowsDescending, bool detailed) const;

    Kind m_kind;
    bool m_ready = false;
    TableMulti m_packages;
    TableMulti m_subs;
    QHash<QString, QString> m_packageIds;
};
