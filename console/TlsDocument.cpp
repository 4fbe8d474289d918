/*
 * Holds one merged list in memory, together with the tick of each software ID, a select-all flag
 * and two lookups from IDs to row numbers. open() loads a file and hands it to prepare(), which
 * sorts first and derives the lookups and default ticks afterwards. Ticks are keyed by ID text and
 * so survive sorting, whereas the lookups store row numbers and have to be replaced together with
 * the tables they point into. writeResult() passes the tables in their current order, along with
 * the ticks, to the result writer.
 */
#include "console/TlsDocument.h"

#include "console/ResultWriter.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/ResultRows.h"

namespace {

bool isUserColumn(const QString& field)
{
    return field == QLatin1String("GROUP_NAME") || field == QLatin1String("USER_NAME")
        || field == QLatin1String("PC_NAME") || field == QLatin1String("PC_IP");
}

} // namespace

// Defined here, where FileTLS is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TlsDocument::~TlsDocument() = default;

std::unique_ptr<TlsDocument> TlsDocument::open(const QString& path)
{
    auto tls = std::make_unique<FileTLS>();
    if (!tls->openWithFileName(path, true))
        return nullptr;
    return prepare(std::move(tls));
}

std::unique_ptr<TlsDocument> TlsDocument::prepare(std::unique_ptr<FileTLS> tls)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TlsDocument> doc(new TlsDocument);
    doc->m_tls = std::move(tls);
    // Both sorts come before the lookups and ticks below: userMap() stores row numbers, and
    // applyDefaultTicks() lets the first row of a repeated ID decide.
    doc->m_tls->m_pSWList.sortByFieldName(QStringLiteral("GUBUN"), QStringLiteral("COMPANY"), true);
    doc->m_tls->m_pUserInfo.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), true);
    doc->m_userRowOfId = userMap(doc->m_tls->m_pUserInfo);
    doc->m_historyOfSw = historyIndex(doc->m_tls->m_pPCHistory);
    doc->applyDefaultTicks();
    return doc;
}

TableMulti& TlsDocument::swlist()
{
    return m_tls->m_pSWList;
}

TableMulti& TlsDocument::userInfo()
{
    return m_tls->m_pUserInfo;
}

TableMulti& TlsDocument::history()
{
    return m_tls->m_pPCHistory;
}

void TlsDocument::applyDefaultTicks()
{
    // Every row gets its default when the list is loaded, so nothing depends on which
    // rows were scrolled into view.
    const TableMulti& sw = m_tls->m_pSWList;
    const qint64 id = sw.getFieldIndex(QStringLiteral("ID"));
    const qint64 gubun = sw.getFieldIndex(QStringLiteral("GUBUN"));
    for (int32_t r = 0; r < int32_t(sw.getCount()); ++r) {
        const QStringList row = *sw.getAt(r);
        const QString& kind = resultrows::valueAt(row, gubun);
        if (kind == QLatin1String("99"))
            continue;
        // An ID on several rows (a hand-made or damaged list): the first row that
        // gave it a default decides, and a later row leaves the select-all flag alone.
        if (m_selected.contains(resultrows::valueAt(row, id)))
            continue;
        if (kind == QLatin1String("-")) {
            m_selected.insert(resultrows::valueAt(row, id), false);
            continue;
        }
        switch (resultrows::intValue(kind)) {
        case 0:
        case 1:
            m_selected.insert(resultrows::valueAt(row, id), true);
            break;
        // Of the unticked kinds only this one clears m_allSelected. A list of kinds 1 and 9 keeps
        // the flag true, so its first toggleAll() unticks the rows; with a kind 2 row present the
        // first toggleAll() ticks them.
        case 2:
            m_selected.insert(resultrows::valueAt(row, id), false);
            m_allSelected = false;
            break;
        case 8:
        case 9:
            m_selected.insert(resultrows::valueAt(row, id), false);
            break;
        default:
            break; // a row added by hand ("3") and any other kind get no entry
        }
    }
}

// insert() replaces an earlier entry, so the last row of a repeated ID wins: with ID 7 on rows 0
// and 4 the map gives 4.
QHash<int32_t, int> TlsDocument::userMap(const TableMulti& users)
{
    QHash<int32_t, int> map;
    const qint64 id = users.getFieldIndex(QStringLiteral("ID"));
    for (int32_t r = 0; r < int32_t(users.getCount()); ++r)
        map.insert(resultrows::intValue(resultrows::valueAt(*users.getAt(r), id)), r);
    return map;
}

// Rows are visited upwards, so each list is ascending: SW_ID values 5, 8, 5 give rows 0 and 2 for
// 5, and row 1 for 8.
QHash<int32_t, QList<int>> TlsDocument::historyIndex(const TableMulti& history)
{
    QHash<int32_t, QList<int>> index;
    const qint64 sw = history.getFieldIndex(QStringLiteral("SW_ID"));
    for (int32_t r = 0; r < int32_t(history.getCount()); ++r)
        index[resultrows::intValue(resultrows::valueAt(*history.getAt(r), sw))].append(r);
    return index;
}

std::optional<bool> TlsDocument::tickOf(int record) const
{
    const QString id = m_tls->m_pSWList.select(record, QStringLiteral("ID"));
    const auto it = m_selected.constFind(id);
    if (it == m_selected.cend())
        return std::nullopt;
    return it.value();
}

void TlsDocument::setTick(int record, bool ticked)
{
    const TableMulti& sw = m_tls->m_pSWList;
    if (record < 0 || record >= int(sw.getCount()))
        return;
    // This may create an entry for a row that had none, such as kind "3"; from then on toggleAll()
    // includes it. Rows sharing the ID share the tick.
    m_selected.insert(sw.select(record, QStringLiteral("ID")), ticked);
    if (!ticked) {
        m_allSelected = false;
        return;
    }
    // Every record from the first, hidden ones too, must have a ticked entry.
    m_allSelected = true;
    const qint64 id = sw.getFieldIndex(QStringLiteral("ID"));
    for (int32_t r = 0; r < int32_t(sw.getCount()); ++r) {
        if (!m_selected.value(resultrows::valueAt(*sw.getAt(r), id), false)) {
            m_allSelected = false;
            return;
        }
    }
}

void TlsDocument::toggleAll()
{
    const bool tick = !m_allSelected;
    for (auto it = m_selected.begin(); it != m_selected.end(); ++it)
        it.value() = tick;
    // Set outright, not recomputed as in setTick(): a row without an entry does not keep the flag
    // from becoming true, and the next call reverses this one.
    m_allSelected = tick;
}

int TlsDocument::userRowOf(int historyRow) const
{
    const QString userId = m_tls->m_pPCHistory.select(historyRow, QStringLiteral("USER_ID"));
    // The out-of-bounds marker is tested before the conversion, so it is never looked up as a
    // number.
    if (userId == Table::kOutOfBounds)
        return -1;
    return m_userRowOfId.value(resultrows::intValue(userId), -1);
}

QList<int> TlsDocument::historyRowsOf(const QString& swId) const
{
    // An unknown ID yields an empty list; value() adds nothing to the index.
    return m_historyOfSw.value(resultrows::intValue(swId));
}

// Ticks are keyed by ID and the history index by SW_ID, so neither needs rebuilding. Software row
// numbers held elsewhere, such as the model's showArray(), go stale.
void TlsDocument::sortSoftware(const QString& field, bool ascending)
{
    m_tls->m_pSWList.sortByFieldName(field, ascending);
}

void TlsDocument::sortPcList(const QString& field, bool ascending)
{
    adoptPcOrder(sortPcTables(m_tls->m_pUserInfo, m_tls->m_pPCHistory, field, ascending));
}

// Works on copies and touches no member of the document. `users` stays null unless a user column
// was chosen, which adoptPcOrder() takes to mean that the current users remain.
TlsDocument::PcOrder TlsDocument::sortPcTables(const TableMulti& users, const TableMulti& history,
                                               const QString& field, bool ascending)
{
    PcOrder order;
    order.history = std::make_shared<TableMulti>(history);
    if (isUserColumn(field)) {
        order.users = std::make_shared<TableMulti>(users);
        order.users->sortByFieldName(field, ascending);
        resultrows::regroupHistory(*order.history, QStringLiteral("USER_ID"), *order.users);
        order.userRowOfId = userMap(*order.users);
    } else {
        order.history->sortByFieldName(field, ascending);
    }
    // Needed after both branches, since either one can move history rows.
    order.historyOfSw = historyIndex(*order.history);
    return order;
}

void TlsDocument::adoptPcOrder(PcOrder order)
{
    // Table and lookup change together; the new table with the old map would attach history rows
    // to the wrong users.
    if (order.users) {
        m_tls->m_pUserInfo = *order.users;
        m_userRowOfId = std::move(order.userRowOfId);
    }
    m_tls->m_pPCHistory = *order.history;
    m_historyOfSw = std::move(order.historyOfSw);
}

std::unique_ptr<FileRST> TlsDocument::writeResult() const
{
    return resultwriter::write(m_tls->m_pUserInfo, m_tls->m_pSWList, m_tls->m_pPCHistory, m_selected);
}
