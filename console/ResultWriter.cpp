/*
 * Builds a result from merged tables in stages: it copies the users, groups the history by
 * software ID, then copies each ticked software row together with its history. Each software row
 * gets a provisional licensed count when copied, and a last pass replaces it for operating-system
 * rows. The users have to be read first, because their kinds decide which history rows count as
 * brand PCs.
 */
#include "console/ResultWriter.h"

#include "data/FileRST.h"
#include "data/ResultRows.h"
#include "data/Table.h"

#include <QList>

#include <cstdint>

namespace resultwriter {

bool isOperatingSystemRow(const QString& etc, const QString& product)
{
    return etc == QLatin1String("OS") || product.contains(QLatin1String("Mac OS"));
}

QString rightCount(const QString& swType, const QString& installCount)
{
    if (swType == QLatin1String("-") || resultrows::intValue(swType) == 2)
        return installCount;
    return QStringLiteral("0");
}

bool anyTicked(const QHash<QString, bool>& ticks)
{
    for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
        if (it.value())
            return true;
    }
    return false;
}

std::unique_ptr<FileRST> write(const TableMulti& users, const TableMulti& software, const TableMulti& history,
                               const QHash<QString, bool>& ticks)
{
    if (!anyTicked(ticks))
        return nullptr;
    auto result = std::make_unique<FileRST>();

    // Users, whole; the kind of each user ID as first copied.
    QHash<QString, QString> kindOfUser;
    const qint64 userId = users.getFieldIndex(QStringLiteral("ID"));
    const qint64 userKind = users.getFieldIndex(QStringLiteral("PC_KINDS"));
    for (int32_t i = 0; i < int32_t(users.getCount()); ++i) {
        const QStringList user = *users.getAt(i);
        if (resultrows::appendRecord(result->m_pUserInfo, user) < 0)
            continue;
        const QString id = resultrows::valueAt(user, userId);
        // For a repeated ID the first copied user decides the kind.
        if (!kindOfUser.contains(id))
            kindOfUser.insert(id, resultrows::valueAt(user, userKind));
    }

    // The history rows of each software ID, in history order: one pass.
    QHash<QString, QList<int32_t>> historyOf;
    const qint64 historySw = history.getFieldIndex(QStringLiteral("SW_ID"));
    const qint64 historyUser = history.getFieldIndex(QStringLiteral("USER_ID"));
    for (int32_t h = 0; h < int32_t(history.getCount()); ++h)
        historyOf[resultrows::valueAt(*history.getAt(h), historySw)].append(h);

    const qint64 swId = software.getFieldIndex(QStringLiteral("ID"));
    const qint64 swType = software.getFieldIndex(QStringLiteral("SW_TYPE"));
    const qint64 installCount = software.getFieldIndex(QStringLiteral("INSTALL_CNT"));
    QHash<QString, int64_t> brandInstalls; // history rows copied per software ID on brand PCs
    for (int32_t s = 0; s < int32_t(software.getCount()); ++s) {
        QStringList row = *software.getAt(s);
        const QString id = resultrows::valueAt(row, swId);
        // An ID absent from the ticks counts as not ticked.
        if (!ticks.value(id, false))
            continue;
        // The count is added by position, so the result's software table must hold RIGHT_CNT
        // directly after the merged list's columns.
        row.append(rightCount(resultrows::valueAt(row, swType), resultrows::valueAt(row, installCount)));
        // A row that could not be appended is left out together with its history, so no history is
        // copied on its behalf.
        if (resultrows::appendRecord(result->m_pSWList, row) < 0)
            continue;
        for (int32_t h : historyOf.value(id)) {
            const QStringList found = *history.getAt(h);
            if (resultrows::appendRecord(result->m_pPCHistory, found) < 0)
                continue;
            // A history row whose user is unknown yields an empty kind and is not counted.
            if (kindOfUser.value(resultrows::valueAt(found, historyUser)) == QLatin1String("0"))
                ++brandInstalls[id];
        }
    }

    TableMulti& written = result->m_pSWList;
    for (int32_t s = 0; s < int32_t(written.getCount()); ++s) {
        const QString id = written.select(s, QStringLiteral("ID"));
        if (!isOperatingSystemRow(written.select(s, QStringLiteral("ETC")), written.select(s, QStringLiteral("PRODUCT"))))
            continue;
        const int64_t count = brandInstalls.value(id);
        // An operating-system row of type "0" starts at "0"; with four copied history rows on
        // brand PCs it becomes "4". Without such rows the starting count stays.
        if (count > 0)
            written.setValue(s, QStringLiteral("RIGHT_CNT"), resultrows::countText(count));
    }
    return result;
}

} // namespace resultwriter
