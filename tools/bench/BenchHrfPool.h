#pragma once
// Generated per-PC results for the merge and console benchmarks: a pool of products
// shared by every PC, so that rows repeat across PCs as they do in an organisation,
// and each PC's result drawn from it (brand and assembled PCs alternate; row 0 of
// each PC is marked as the operating-system row).
#include "data/FileHRF.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace benchhrf {

constexpr int kPool = 5000;
constexpr int kRowsPerPc = 300;

// One product of the pool: everything a row carries except where and when it was found.
struct Product {
    QString gubun, dbId, company, product, version, originalFile, exeFile, dispCompany, dispProduct, price, swType;
};

inline std::vector<Product> pool()
{
    std::vector<Product> out;
    out.reserve(kPool);
    for (int i = 0; i < kPool; ++i) {
        const QString n = QString::number(i);
        out.push_back({
            i % 10 == 0 ? QStringLiteral("2") : QStringLiteral("1"),
            n,
            QStringLiteral("Vendor %1").arg(i / 20),
            QStringLiteral("Product %1").arg(i),
            QStringLiteral("%1.%2").arg(i % 7).arg(i % 13),
            QStringLiteral("Product%1.app").arg(i),
            QStringLiteral("Product%1").arg(i),
            QStringLiteral("제조사 %1").arg(i / 20),
            QStringLiteral("제품 %1").arg(i),
            QString::number((i % 50) * 10000),
            QString::number(i % 3),
        });
    }
    return out;
}

inline bool writeHrf(const QString& path, int pc, const std::vector<Product>& products, std::mt19937& random)
{
    FileHRF hrf;
    const QString tab = QStringLiteral("\t");
    hrf.m_pHeader.add(QStringLiteral("Scrutor2018.5\t20240501_101010\t20240401000000"), tab);
    hrf.m_pUserInfo.add(QStringLiteral("부서 %1\tMAC-%1\t사용자 %1\tIntel\tmacOS 14\t%2\t10.0.%3.%4\ti7")
                            .arg(pc)
                            .arg(pc % 2)
                            .arg(pc / 250)
                            .arg(pc % 250),
                        tab);
    std::uniform_int_distribution<int> pick(0, kPool - 1);
    for (int r = 0; r < kRowsPerPc; ++r) {
        const Product& p = products[size_t(pick(random))];
        const QStringList row{p.gubun, p.dbId, p.company, p.product, p.version, p.originalFile, p.exeFile,
                              p.dispCompany, p.dispProduct, p.price,
                              QStringLiteral("/Applications/%1").arg(p.originalFile),
                              QStringLiteral("2024-01-%1 10:00:00").arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                              QStringLiteral("SN-%1-%2").arg(pc).arg(r), p.swType, QStringLiteral("-"),
                              QStringLiteral("-"), QStringLiteral("-"), r == 0 ? QStringLiteral("OS") : QStringLiteral("-"),
                              QStringLiteral("2024-02-01"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
        if (hrf.m_pSWList.add(row) < 0)
            return false;
    }
    return hrf.saveAsFileName(path, true);
}

// Peak resident memory of this process, in MiB.
inline double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return double(kb) / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

} // namespace benchhrf
