/*
 * Replaces the component rows of a package suite with one package row. `prepare` loads the package
 * rows, the edition rows and the id map; `fold` then hands each package that has listed editions
 * to `foldOne`. There the components found form a sorted key that must equal an edition's SUIT. A
 * match raises the count of an existing row or appends a new one, writes a history line and only
 * then deletes the component rows. The software table, its index and the next ID in `Target` move
 * together, so later packages in the same pass see the rows appended before them.
 */
#include "data/PackageFolding.h"

#include "data/FilePackage.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"

#include <algorithm>

using resultrows::intValue;

namespace {

const QString kSemicolon = QStringLiteral(";");

} // namespace

void PackageFolding::prepare(const TableMulti& packages, const TableMulti& subs,
                             const QHash<QString, QString>& packageIds)
{
    m_packages = packages;
    m_subs = subs;
    m_packageIds = packageIds;
    m_ready = true;
}

int PackageFolding::fold(TableMulti& hrfRows, int32_t userId, Target target) const
{
    if (!m_ready)
        return 0;
    qCInfo(lcData).noquote() << QStringLiteral("pSWList data count: %1").arg(hrfRows.getCount());
    if (m_kind == Kind::InvestigationResult) {
        // Counts only: the tables themselves are whole reference files.
        qCInfo(lcData).noquote() << QStringLiteral("pPackageTable: %1 records").arg(m_packages.getCount());
        qCInfo(lcData).noquote() << QStringLiteral("pSubPackageTable: %1 records").arg(m_subs.getCount());
    }
    int folded = 0;
    const int32_t packages = int32_t(m_packages.getCount());
    for (int32_t i = 0; i < packages; ++i) {
        const QString dbId = m_packages.select(i, QStringLiteral("DB_ID"));
        // An empty DB_ID or the literal text "null" names no package, so the map is not asked for
        // it.
        if (dbId.isEmpty() || dbId == QLatin1String("null"))
            continue;
        const auto entry = m_packageIds.constFind(dbId);
        if (entry == m_packageIds.constEnd())
            continue;
        // Rows folded away here are gone for the packages after this one, so package order decides
        // which suite gets a component that two of them list.
        if (foldOne(i, entry.value(), hrfRows, userId, target))
            ++folded;
    }
    return folded;
}

bool PackageFolding::foldOne(qsizetype package, const QString& packageIds, TableMulti& hrfRows, int32_t userId,
                             Target& target) const
{
    const int32_t p = int32_t(package);
    // Empty parts are kept, so "A;B;" gives the three entries "A", "B" and "". A component listed
    // twice can take two rows.
    QStringList wanted = m_packages.select(p, QStringLiteral("SUIT")).split(kSemicolon, Qt::KeepEmptyParts);

    // Each component is taken by the first row that carries it.
    QList<qsizetype> rows;
    QStringList dbIds;
    const qsizetype dbColumn = hrfRows.getFieldIndex(QStringLiteral("DB_ID"));
    for (qsizetype r = 0; r < hrfRows.size() && !wanted.isEmpty(); ++r) {
        const QStringView dbId = resultrows::valueAt(hrfRows, r, dbColumn);
        const qsizetype at = wanted.indexOf(dbId);
        if (at < 0)
            continue;
        wanted.removeAt(at);
        rows.append(r);
        dbIds.append(dbId.toString());
    }
    // Entries still left in `wanted` do not end the attempt: the components found may be the exact
    // set of a smaller edition.
    if (rows.isEmpty())
        return false;

    // Highest row first, because `dropRows` deletes in this order: removing row 7 before row 4
    // leaves the index 4 valid, while the reverse would shift row 7 to 6.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // Sorting makes the key independent of table order: rows carrying B and then A still give
    // "A;B;". An edition matches only when its SUIT is written in exactly this form.
    std::sort(dbIds.begin(), dbIds.end());
    QString key;
    for (const QString& dbId : dbIds)
        key += dbId + kSemicolon;

    const QString company = m_packages.select(p, QStringLiteral("COMPANY"));
    const QString product = m_packages.select(p, QStringLiteral("PRODUCT"));
    // Collected while the component rows still exist. All five texts follow the same row order, so
    // the second entry of each belongs to the same component.
    const QStringList history{
        joined(hrfRows, rows, QStringLiteral("EXE_FILE")),      joined(hrfRows, rows, QStringLiteral("PATH")),
        joined(hrfRows, rows, QStringLiteral("CREATE_DATE")),   joined(hrfRows, rows, QStringLiteral("SERIAL_NO")),
        joined(hrfRows, rows, QStringLiteral("INSTALL_DATE")),
    };
    auto historyLine = [&](const QString& swId) {
        return QStringList{QString::number(userId), swId}.join(kFieldTab) + kFieldTab + history.join(kFieldTab);
    };

    for (const QString& indexText : packageIds.split(kSemicolon, Qt::KeepEmptyParts)) {
        const int32_t e = intValue(indexText);
        if (m_subs.select(e, QStringLiteral("SUIT")) != key)
            continue;
        QString name = product;
        const QString edition = m_subs.select(e, QStringLiteral("NAME"));
        // Product "Suite" with edition "Pro" becomes "Suite(Pro)"; an empty edition or "-" leaves
        // the plain product name. This name is also part of the index lookup below.
        if (!edition.isEmpty() && edition != QLatin1String("-"))
            name += QStringLiteral("(%1)").arg(edition);
        const QString price = m_subs.select(e, QStringLiteral("PRICE"));

        const qsizetype found = target.index.find(QStringLiteral("0"), company, name);
        if (found >= 0) {
            const int32_t row = int32_t(found);
            const QString count = target.swList.select(row, QStringLiteral("INSTALL_CNT"));
            // The sum is made in 64 bits and clamped by `countText`, so a count of 2147483647
            // stays there instead of overflowing.
            target.swList.setValue(row, QStringLiteral("INSTALL_CNT"),
                                   resultrows::countText(int64_t(intValue(count)) + 1));
            const QString id = target.swList.select(row, QStringLiteral("ID"));
            // Without its history row the components stay, so the next pass cannot
            // fold the same rows again and again.
            if (target.history.add(historyLine(id), kFieldTab) < 0)
                return false;
            dropRows(hrfRows, rows, true);
            return true;
        }

        // `peek` does not claim the ID; that happens after the row is in, so a refused row uses up
        // no number. A negative answer means no ID can be given.
        const int32_t s = target.nextSwId.peek();
        if (s < 0)
            return false;
        // The values are placed by position, so their order has to follow the columns of the
        // target's software table.
        QStringList values{QString::number(s), QStringLiteral("0"), m_packages.select(p, QStringLiteral("DB_ID")),
                           company, name, price, QStringLiteral("1"), QStringLiteral("-"),
                           m_packages.select(p, QStringLiteral("SW_TYPE")), QStringLiteral("-"), QStringLiteral("-"),
                           QStringLiteral("-")};
        if (m_kind == Kind::InvestigationResult)
            values.append(QStringLiteral("0"));
        const qint64 added = target.swList.add(values.join(kFieldTab), kFieldTab);
        // A refused row, as when a value holds a TAB and splits in two, leaves the index and the
        // next ID untouched, and the next listed edition is tried.
        if (added < 0)
            continue;
        // This must follow the append, since the index reads its key back from the new row.
        target.index.noteAppended(target.swList, qsizetype(added));
        target.nextSwId.take(s);
        if (target.history.add(historyLine(QString::number(s)), kFieldTab) < 0)
            return false;
        dropRows(hrfRows, rows, false);
        return true;
    }
    return false;
}

QString PackageFolding::joined(const TableMulti& hrfRows, const QList<qsizetype>& rowsDescending,
                               const QString& field) const
{
    QString text;
    // Each value is closed by ";", the last one too, and an empty value still leaves its ";", so
    // entries keep their places across the joined fields.
    for (qsizetype r : rowsDescending)
        text += hrfRows.select(int32_t(r), field) + kSemicolon;
    return text;
}

void PackageFolding::dropRows(TableMulti& hrfRows, const QList<qsizetype>& rowsDescending, bool detailed) const
{
    for (qsizetype r : rowsDescending) {
        if (hrfRows.removeAt(r))
            continue;
        if (detailed)
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("Packaing : SWList Delete fail.// %1, %2  ")
                                                        .arg(hrfRows.getCount())
                                                        .arg(r));
        else
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("Packaing : SWList Delete fail."));
    }
}

std::unique_ptr<FilePackage> openPackageList()
{
    auto package = std::make_unique<FilePackage>();
    if (!package->openWithFileName(PXUserDefaults::standardUserDefaults()->packageFilePath(), true))
        return nullptr;
    return package;
}

void PackageFolding::prepare(std::unique_ptr<FilePackage>& held)
{
    // Switched off first, so a failed load leaves `fold` answering 0 instead of working on the
    // tables of an earlier merge.
    m_ready = false;
    if (!held)
        held = openPackageList();
    if (!held) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("m_pPackage is nil. return..."));
        return;
    }
    auto rowsOf = [](FilePackage& list, const QString& tag) {
        const auto* table = dynamic_cast<const TableMulti*>(list.getTableByTag(tag));
        // A tag without a table, or with one of another type, gives an empty table and not a
        // failure.
        return table ? *table : TableMulti();
    };
    TableMulti packages = rowsOf(*held, QStringLiteral("#PACKAGE"));
    TableMulti subs = rowsOf(*held, QStringLiteral("#SUB"));
    // The other platform's list counts too; read once here, not on every fold.
    FilePackage other;
    if (other.openWithFileName(PXUserDefaults::standardUserDefaults()->windowPackageFilePath(), true)) {
        // The held list's rows have to stay in front: the id map comes from that list and names
        // editions by row index, which appending at the end does not change.
        packages.addArrayItems(rowsOf(other, QStringLiteral("#PACKAGE")));
        subs.addArrayItems(rowsOf(other, QStringLiteral("#SUB")));
    }
    prepare(packages, subs, held->getPackageIds());
}
