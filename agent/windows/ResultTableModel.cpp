/*
 * Holds the result rows for a Qt table view and passes new lists from the run thread to the GUI
 * thread. The run thread calls offer() on the mailbox; when that answers Kept, the GUI is to be
 * told, calls take() and gives the list to setRecords(). The model has no lock and belongs to the
 * GUI thread, while the mailbox guards its slot with a mutex. Both sides must pass times of the
 * same clock, since offer() measures from the time given to take().
 */
#include "agent/windows/ResultTableModel.h"

#include <algorithm>

namespace {

// A date that is absent and one that is present but invalid are treated alike.
QString dayText(const std::optional<QDateTime>& date, const QString& none)
{
    return date && date->isValid() ? date->toString(QStringLiteral("yyyy-MM-dd")) : none;
}

} // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// isSharedWith() compares the shared storage, not the contents, so the test is cheap. A separately
// built list with equal rows still resets the view.
void ResultTableModel::setRecords(QList<PXResultController> records)
{
    // The same list again (the run's final list, shown before its alert and again at
    // its end): the view stays as it is.
    if (records.isSharedWith(m_records) && !m_records.isEmpty())
        return;
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

void ResultTableModel::removeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // std::unique drops only neighbouring duplicates, hence the sort before it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= m_records.size(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    // Row numbers are positions: every row after the first removed one changes its
    // number, so the table is reset in one step.
    beginResetModel();
    // Removes from the back, so the positions still to come stay right. For rows {3, 1, 1, 9} of
    // five records the list is now {1, 3}; taking out 1 first would turn 3 into the former row 4.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        m_records.removeAt(*it);
    endResetModel();
}

QString ResultTableModel::cellText(const PXResultController& r, int row, int column)
{
    switch (column) {
    case 0:
        // The number is the position in the list, not a stored value: row 0 shows "001", and after
        // a removal the rows below are numbered anew. From 1000 on it simply grows wider.
        return QString::asprintf("%03d", row + 1);
    case 1:
        return QString::number(r.gubunTag());
    case 2:
        // The type comes either as the code "0" or as the word itself; both show the same word.
        if (r.swType() == QLatin1String("0") || r.swType() == QStringLiteral("상용"))
            return QStringLiteral("상용");
        if (r.swType() == QStringLiteral("폰트"))
            return QStringLiteral("폰트");
        return QStringLiteral("-");
    case 3:
        return r.company();
    case 4:
        return r.product();
    case 5:
        return r.versions();
    case 6:
        return r.serialNo();
    case 7:
        return dayText(r.createDate(), QStringLiteral("-"));
    case 8:
        return dayText(r.lastUesdDate(), QString());
    case 9:
        return r.exeFile();
    case 10:
        return r.path();
    case 11:
        return r.etc();
    case 12:
        return r.lic();
    case 13:
        return r.web();
    case 14:
        return r.grade();
    default:
        return QString();
    }
}

QString ResultTableModel::columnTitle(int column)
{
    // The order must match the cases of cellText(), and the number of titles must match
    // kColumnCount.
    static const QStringList titles{
        QStringLiteral("No"),     QStringLiteral("구분"),   QStringLiteral("유형"),     QStringLiteral("제조사"),
        QStringLiteral("제품명"), QStringLiteral("버전"),   QStringLiteral("시리얼"),   QStringLiteral("생성일"),
        QStringLiteral("최근 사용일"), QStringLiteral("실행 파일"), QStringLiteral("경로"), QStringLiteral("기타"),
        QStringLiteral("LIC"),    QStringLiteral("WEB"),    QStringLiteral("등급")};
    return column >= 0 && column < titles.size() ? titles.at(column) : QString();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children. Qt asks with a valid parent to find out, and a table model must
    // answer 0.
    return parent.isValid() ? 0 : int(m_records.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    // An index may outlive the rows it was made for, so its row is checked against the present
    // list.
    if (!index.isValid() || index.row() >= m_records.size() || index.column() >= kColumnCount)
        return QVariant();
    // The tool tip repeats the cell text, which helps where a column is too narrow to show it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(m_records.at(index.row()), index.row(), index.column());
    return QVariant();
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return QVariant();
}

// ---- mailbox ---------------------------------------------------------------------------------

ResultMailbox::ResultMailbox(qint64 intervalMs) : m_intervalMs(intervalMs) {}

// The answer tells the caller whether to notify the GUI. Only filling an empty slot gives Kept, so
// one notice covers the slot however often it is replaced before the take. A skipped list is not
// stored; the caller has to offer again, with `force` if it must get through, to have it shown.
ResultMailbox::Offer ResultMailbox::offer(const QList<PXResultController>& list, qint64 nowMs, bool force)
{
    std::lock_guard lock(m_mutex);
    if (force) {
        const bool wasEmpty = !m_slot.has_value();
        m_slot = list;
        m_skipped = false;
        ++m_kept;
        return wasEmpty ? Offer::Kept : Offer::KeptQuiet;
    }
    // Holding the caller's list while it keeps growing would make it copy itself on
    // its next change; so a list is kept only when the slot is free and due.
    if (m_slot.has_value() || (m_lastTakeMs >= 0 && nowMs - m_lastTakeMs < m_intervalMs)) {
        // With an interval of 100 and a take at 1000, an offer at 1050 is skipped and one at 1100
        // is kept. Before the first take m_lastTakeMs is -1, and a free slot accepts at once.
        m_skipped = true;
        return Offer::Skipped;
    }
    m_slot = list;
    m_skipped = false;
    ++m_kept;
    return Offer::Kept;
}

std::optional<QList<PXResultController>> ResultMailbox::take(qint64 nowMs)
{
    std::lock_guard lock(m_mutex);
    std::optional<QList<PXResultController>> out;
    // The swap empties the slot without copying the list. An empty slot leaves m_lastTakeMs alone,
    // so a needless call does not delay the next offer. m_skipped stays too, and the reader can
    // still ask whether something newer was passed over.
    out.swap(m_slot);
    if (out)
        m_lastTakeMs = nowMs;
    return out;
}

// The time of the last take and the kept count stay, so the interval goes on across a clear.
void ResultMailbox::clear()
{
    std::lock_guard lock(m_mutex);
    m_slot.reset();
    m_skipped = false;
}

bool ResultMailbox::skippedSinceTake() const
{
    std::lock_guard lock(m_mutex);
    return m_skipped;
}

qint64 ResultMailbox::keptCount() const
{
    std::lock_guard lock(m_mutex);
    return m_kept;
}
