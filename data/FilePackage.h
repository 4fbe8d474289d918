#pragma once
// The package list ("macpcklist.dat", and "package.dat" in the same format): suites
// ("#PACKAGE") and their editions ("#SUB").
#include "data/FileFramework.h"
#include "data/TextKeyMap.h"

#include <QHash>
#include <cstdint>

class FilePackage : public FileFramework {
public:
    static const FileTraits kTraits;

    FilePackage();

    // "PRODUCT(NAME)" of a suite edition, or PRODUCT alone when NAME is empty or "-".
    QString getProductNameByPackageIndex(int32_t packageIndex, int32_t subIndex) const;
    // "#PACKAGE" row of a DB_ID (exact); the map is built once, on first use.
    int32_t getPackageIndex(const QString& dbId);
    // Package DB_ID -> ";"-separated "#SUB" row indexes. Nothing fills it, so the
    // package folding of merged lists and investigation results finds no package.
    QHash<QString, QString>& getPackageIds() { return m_pDicPackageId; }

    TableSingle m_pHeader;
    TableMulti m_pPackage;
    TableMulti m_pSub;
    TextKeyMap m_pDicPackageId2Idx;
    QHash<QString, QString> m_pDicPackageId;

protected:
    QString folder() const override;
    void willSave(const QString& path) override;
};
