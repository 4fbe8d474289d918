/*
 * Fills four reference files with synthetic records, a known share of which match the generated
 * volume or its fonts. Each table is built in memory from a running record number, with a seeded
 * generator choosing the applications to match, and all four are saved at the end. The home must
 * be selected before the call, because the settings object supplies the paths.
 */
#pragma once
// The reference databases the inspection benchmarks match the generated volume
// against (see BenchVolume.h), written through the data-file classes into the data
// folder of the current home.
#include "BenchVolume.h"
#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/PXUserDefaults.h"

#include <QCryptographicHash>
#include <QStringList>

#include <random>

namespace benchdatabases {

using benchvolume::appName;
using benchvolume::appVersion;

inline constexpr int kMainRecords = 20000;
inline constexpr int kFilterRecords = 2000;
inline constexpr int kUserRecords = 500;
inline constexpr int kFontRecords = 5000;

inline QString line(const QStringList& values)
{
    return values.join(QLatin1Char('\t'));
}

// The reference databases: 5% of the main checklist names an application of the volume
// (with its major version); a tenth of the user checklist names one by its digest.
inline bool generateDatabases(int bundles, const QStringList& digests)
{
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // The fixed seed gives the same databases for the same bundle count, which must be above zero.
    // The three loops below share the generator, so changing one record count shifts the picks of
    // the later tables.
    std::mt19937 rng(777);
    FileCheckList main;
    main.m_pHeader.insertRecord(QStringLiteral("20240301000000"), "\t");
    for (int r = 0; r < kMainRecords; ++r) {
        const bool hit = r % 20 == 0;
        // Drawn for misses too, so the sequence does not depend on the hit rate. Every twentieth
        // record is a hit, 1,000 of 20,000, and an application may be picked more than once.
        const int app = int(rng() % uint32_t(bundles));
        const QString exe = hit ? appName(app) + ".app" : QStringLiteral("Other%1.app").arg(r);
        const QString version = hit ? appVersion(app) : QStringLiteral("1.0");
        main.m_pCheckList.insertRecord(line({QString::number(r), QStringLiteral("Maker %1").arg(r % 300),
                                             QStringLiteral("Product %1").arg(r), version, exe, exe, "-", "-", "10,000",
                                             r % 3 ? "0" : "2", "-", "-", "-", "-", "-", "-", "-"}),
                                       "\t");
    }
    FileFilter filter;
    filter.m_pHeader.insertRecord("1", "\t");
    for (int r = 0; r < kFilterRecords; ++r) {
        const bool hit = r % 20 == 0;
        const int app = int(rng() % uint32_t(bundles));
        filter.m_pSWList.insertRecord(line({"F", "F", hit ? appVersion(app) : "1.0",
                                            hit ? appName(app) + ".app" : QStringLiteral("Filtered%1.app").arg(r)}),
                                      "\t");
    }
    FileUserCheckList user;
    user.m_pHeader.insertRecord("1", "\t");
    for (int r = 0; r < kUserRecords; ++r) {
        const int app = int(rng() % uint32_t(bundles));
        // digests needs an entry for every index below bundles. Other records get the SHA-1 of
        // their own number, which has the same 40-digit form but belongs to no application.
        const QString sha = r % 10 == 0 ? digests.at(app) : QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(r), QCryptographicHash::Sha1).toHex());
        // Hits fall on multiples of ten, which are even, so each of them carries a "U" number and
        // not "0".
        user.m_pCheckList.insertRecord(line({r % 2 ? "0" : QStringLiteral("U%1").arg(r), "-", QStringLiteral("Tool %1").arg(r),
                                             "1.0", "x.app", QStringLiteral("UserTool%1.app").arg(r), "Dyn", "-", "0", "1",
                                             "-", "-", "-", "-", "1000", sha}),
                                       "\t");
    }
    FileFontList fonts;
    fonts.m_pHeader.insertRecord("1", "\t");
    for (int r = 0; r < kFontRecords; ++r) {
        // Evaluated left to right: record 100 gives 100 / 50 * 7 = 14, hence "Font0014". The 100
        // hits run in steps of seven up to "Font0693".
        const QString key = r % 50 == 0 ? QStringLiteral("Font%1").arg(r / 50 * 7 % 2000, 4, 10, QLatin1Char('0'))
                                        : QStringLiteral("(OSX) Typeface %1").arg(r);
        fonts.m_pFontList.insertRecord(line({QString::number(r), "Foundry", QStringLiteral("Face %1").arg(r), "1.0", "f.ttf",
                                             key, "-", "-", "0", "폰트", "-", "-", "-", "-", "-", "-", "-"}),
                                       "\t");
    }
    // Stops at the first file that cannot be saved, leaving the later ones unwritten.
    return main.saveAsFileName(s->checkListFilePath(), true) && filter.saveAsFileName(s->filterFilePath(), true)
        && user.saveAsFileName(s->userCheckListFilePath(), true) && fonts.saveAsFileName(s->fontListFilePath(), true);
}

} // namespace benchdatabases
