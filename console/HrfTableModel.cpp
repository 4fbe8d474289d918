/*
 * Shows a record table through a list that maps each visible row to a record index, so hidden
 * records stay in the table but never reach the view. Sorting and removal act on the table itself,
 * after which the list is rebuilt inside a model reset. Drops are only checked and decoded here;
 * the entries go to a callback, and whoever adds them to the table must call the reload for them
 * to appear.
 */
#include "console/HrfTableModel.h"

#include "console/HrfRows.h"
#include "data/Table.h"

#include <QMimeData>

#include <algorithm>

namespace {

// Runs parallel to identifiers(): both lists must keep the same length and order, or a heading
// stands over another column's values.
const QStringList& titles()
{
    static const QStringList t{QStringLiteral("순번"),   QStringLiteral("구분"),   QStringLiteral("유형"),
                               QStringLiteral("저작권사"), QStringLiteral("프로그램명"), QStringLiteral("시리얼"),
                               QStringLiteral("설치일"), QStringLiteral("생성일"), QStringLiteral("실행파일"),
                               QStringLiteral("경로"),   QStringLiteral("비고")};
    return t;
}

} // namespace

HrfTableModel::HrfTableModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& HrfTableModel::identifiers()
{
    static const QStringList ids{QStringLiteral("Order"),        QStringLiteral("GUBUN"),      QStringLiteral("SW_TYPE"),
                                 QStringLiteral("COMPANY"),      QStringLiteral("DISP_PRODUCT"), QStringLiteral("SERIAL_NO"),
                                 QStringLiteral("INSTALL_DATE"), QStringLiteral("CREATE_DATE"), QStringLiteral("EXE_FILE"),
                                 QStringLiteral("PATH"),         QStringLiteral("ETC")};
    return ids;
}

void HrfTableModel::setTable(TableMulti* swlist)
{
    beginResetModel();
    m_table = swlist;
    // Looked up before rebuild(), which filters by it. reload() keeps this position, so a table
    // with other fields has to come through here.
    m_gubun = m_table ? m_table->getFieldIndex(QStringLiteral("GUBUN")) : -1;
    rebuild();
    endResetModel();
}

void HrfTableModel::reload()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

// Emits no signals, so callers wrap it in a model reset. Records of kinds 1, 99, 3 give the list
// 0, 2: visible row 1 is then record 2. The indices always ascend, which removal relies on.
void HrfTableModel::rebuild()
{
    m_showArray.clear();
    if (!m_table)
        return;
    for (int32_t i = 0; i < int32_t(m_table->getCount()); ++i) {
        if (m_table->getAt(i)->value(m_gubun) != QLatin1String("99"))
            m_showArray.append(i);
    }
}

void HrfTableModel::removeVisibleRows(QList<int> rows)
{
    if (!m_table)
        return;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // A row given twice would otherwise remove a second record, the one that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    beginResetModel();
    // Going from the highest row down keeps the remaining indices valid. With the list 0, 2, 3 and
    // rows 0 and 2, record 3 goes first, then record 0.
    for (int r : rows) {
        if (r < 0 || r >= m_showArray.size())
            continue;
        m_table->removeAt(m_showArray.at(r));
        m_showArray.removeAt(r);
    }
    // Removal shifts later records: in that example the list still says 2 for the record now at 1.
    rebuild();
    endResetModel();
}

int HrfTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_showArray.size());
}

int HrfTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(identifiers().size());
}

QVariant HrfTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_table)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    const QString& id = identifiers().at(index.column());
    // The number is the position on screen, not a stored value, so it stays 001, 002 and so on
    // after any sort; row 999 shows 1000.
    if (index.column() == 0)
        return QStringLiteral("%1").arg(index.row() + 1, 3, 10, QLatin1Char('0'));
    const QString value = m_table->select(m_showArray.at(index.row()), id);
    return id == QLatin1String("SW_TYPE") ? hrfrows::swTypeText(value) : value;
}

QVariant HrfTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles().size())
        return titles().at(section);
    return {};
}

Qt::ItemFlags HrfTableModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area around the rows; it must accept drops too, or an
    // empty table could take none.
    if (!index.isValid())
        return m_table ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

void HrfTableModel::sort(int column, Qt::SortOrder order)
{
    // Column 0 has no field behind it, and a header without a sort column passes -1.
    if (!m_table || column < 1 || column >= identifiers().size())
        return;
    beginResetModel();
    m_table->sortByFieldName(identifiers().at(column), order == Qt::AscendingOrder);
    rebuild();
    endResetModel();
}

QStringList HrfTableModel::mimeTypes() const
{
    return {checklistdrag::mimeType()};
}

Qt::DropActions HrfTableModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

bool HrfTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) const
{
    (void)action;
    (void)column;
    if (!m_table || !data || !data->hasFormat(checklistdrag::mimeType()))
        return false;
    // A drop onto a row carries that row as parent; one on empty space has row -1 and counts as
    // just past the end. With five rows, 5 is accepted and 6 is not.
    const int proposed = parent.isValid() ? parent.row() : (row < 0 ? rowCount() : row);
    return proposed <= rowCount();
}

bool HrfTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The format can be present while its content does not decode; the drop is then refused and
    // the callback is not called.
    const std::optional<ChecklistRecords> entries = checklistdrag::fromMimeData(data);
    if (!entries)
        return false;
    if (onEntriesDropped)
        onEntriesDropped(*entries);
    return true;
}
