/*
 * Presents a TlsDocument to Qt views as two flat tables. Neither model copies cell text: each
 * keeps a list of row numbers and reads the document when a view asks for data. The software model
 * leaves out kind "99" and passes ticks on to the document; the PC model goes from one software
 * record to its history rows and from there to the users. Because the lists hold row numbers, a
 * sort of the underlying table has to be followed by reload() or reloadOptionalTableIndex(), which
 * rebuild them inside a model reset.
 */
#include "console/TlsTableModels.h"

#include "console/TlsDocument.h"
#include "data/FileTLS.h"
#include "data/ResultRows.h"

namespace {

// One-based and padded to at least three digits: row 0 gives "001", row 41 gives "042", and row
// 1000 gives "1001" because the width is a minimum.
QString order(int row)
{
    return QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

// ---- software rows -------------------------------------------------------------------

TlsSoftwareModel::TlsSoftwareModel(QObject* parent) : QAbstractTableModel(parent) {}

// The position in this list is the column number, on which data(), sort() and the titles in
// headerData() rely, so these have to change together. "Order" is never looked up as a field;
// column 0 is handled apart.
const QStringList& TlsSoftwareModel::identifiers()
{
    static const QStringList ids{QStringLiteral("Order"),   QStringLiteral("GUBUN"),       QStringLiteral("SW_TYPE"),
                                 QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"),     QStringLiteral("INSTALL_CNT"),
                                 QStringLiteral("ETC")};
    return ids;
}

QString TlsSoftwareModel::swTypeText(const QString& swType)
{
    if (swType == QLatin1String("-") || swType == QStringLiteral("상용") || swType == QStringLiteral("폰트"))
        return swType;
    return resultrows::intValue(swType) == 0 ? QStringLiteral("상용") : QStringLiteral("-");
}

// The old row numbers belong to the old document, so pointer and list change inside one reset and
// views drop their indexes.
void TlsSoftwareModel::setDocument(TlsDocument* document)
{
    beginResetModel();
    m_doc = document;
    rebuild();
    endResetModel();
}

// Meant for when the software table was sorted outside sort(), for instance by the receiver of
// onSortRequested.
void TlsSoftwareModel::reload()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

// Emits no signal itself, so callers wrap it in a model reset. Kinds "1", "99", "2" give the list
// 0, 2.
void TlsSoftwareModel::rebuild()
{
    m_showArray.clear();
    if (!m_doc)
        return;
    const TableMulti& sw = m_doc->swlist();
    const qint64 gubun = sw.getFieldIndex(QStringLiteral("GUBUN"));
    m_showArray.reserve(qsizetype(sw.size()));
    for (int32_t r = 0; r < int32_t(sw.size()); ++r) {
        // Without a GUBUN field there is nothing to filter by, so every row is shown.
        if (gubun < 0 || sw.valueView(r, qsizetype(gubun)) != u"99")
            m_showArray.append(r);
    }
}

void TlsSoftwareModel::headerClicked(int section)
{
    if (section != 0 || !m_doc)
        return;
    m_doc->toggleAll();
    // Skipped for an empty list, where rowCount() - 1 would be -1 and name no valid cell. Only the
    // check states of the first column change, so nothing else is announced.
    if (!m_showArray.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int TlsSoftwareModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell by passing a valid parent; a flat table has none.
    return parent.isValid() ? 0 : int(m_showArray.size());
}

int TlsSoftwareModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(identifiers().size());
}

QVariant TlsSoftwareModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_doc)
        return {};
    // Turns the view row into a record number: with the list 0, 2, view row 1 reads record 2.
    const int record = m_showArray.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return order(index.row());
        if (role == Qt::CheckStateRole)
            return m_doc->tickOf(record).value_or(false) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    const QString& id = identifiers().at(index.column());
    const QString value = m_doc->swlist().select(record, id);
    if (id == QLatin1String("SW_TYPE"))
        return swTypeText(value);
    if (id == QLatin1String("ETC") && value == QLatin1String("-"))
        return QString();
    return value;
}

bool TlsSoftwareModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_doc
        || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any state but Checked, a partial one included, unticks the row.
    m_doc->setTick(m_showArray.at(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TlsSoftwareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles{QStringLiteral("선택"),  QStringLiteral("구분"),   QStringLiteral("유형"),
                                    QStringLiteral("저작권사"), QStringLiteral("프로그램명"), QStringLiteral("설치수"),
                                    QStringLiteral("비고")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles.size())
        return titles.at(section);
    return {};
}

Qt::ItemFlags TlsSoftwareModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TlsSoftwareModel::sort(int column, Qt::SortOrder order)
{
    // Column 0 holds the ticks, and a view can pass -1 for no sort column; neither names a field.
    if (!m_doc || column < 1 || column >= identifiers().size())
        return;
    // The rows stay as they are until the receiver has sorted the table and called reload().
    if (onSortRequested) {
        onSortRequested(identifiers().at(column), order == Qt::AscendingOrder);
        return;
    }
    beginResetModel();
    m_doc->sortSoftware(identifiers().at(column), order == Qt::AscendingOrder);
    // Record numbers moved with the sort, so the filter has to run again.
    rebuild();
    endResetModel();
}

// ---- PC list -------------------------------------------------------------------------

TlsPcListModel::TlsPcListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Positions are column numbers here too. data() also switches on the literal columns 1 to 4 and
// 10, so inserting a name shifts those cases.
const QStringList& TlsPcListModel::identifiers()
{
    static const QStringList ids{QStringLiteral("Order"),        QStringLiteral("GROUP_NAME"), QStringLiteral("USER_NAME"),
                                 QStringLiteral("PC_NAME"),      QStringLiteral("PC_IP"),      QStringLiteral("EXE_FILE"),
                                 QStringLiteral("PATH"),         QStringLiteral("INSTALL_DATE"), QStringLiteral("CREATE_DATE"),
                                 QStringLiteral("SERIAL_NO"),    QStringLiteral("PC_KINDS")};
    return ids;
}

void TlsPcListModel::setDocument(TlsDocument* document)
{
    beginResetModel();
    m_doc = document;
    // A record number from the old document means nothing in the new one.
    m_record = -1;
    m_rows.clear();
    endResetModel();
}

void TlsPcListModel::setSoftwareRecord(int record)
{
    m_record = record;
    reloadOptionalTableIndex();
}

// Goes from the record's ID to its history rows through the document's index; a record out of
// range leaves the list empty. m_record is a position, not an ID: once the software table is
// sorted it refers to whichever row now stands there, so the selection has to be set again.
void TlsPcListModel::reloadOptionalTableIndex()
{
    beginResetModel();
    m_rows.clear();
    if (m_doc && m_record >= 0 && m_record < int(m_doc->swlist().getCount()))
        m_rows = m_doc->historyRowsOf(m_doc->swlist().select(m_record, QStringLiteral("ID")));
    endResetModel();
}

int TlsPcListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TlsPcListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(identifiers().size());
}

QVariant TlsPcListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_doc
        || role != Qt::DisplayRole)
        return {};
    if (index.column() == 0)
        return order(index.row());
    const int historyRow = m_rows.at(index.row());
    const QString& id = identifiers().at(index.column());
    // Columns 1 to 4 and 10 are read from the user found through the history row's USER_ID, the
    // others from the history row itself.
    switch (index.column()) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10: {
        // A history row whose user is missing shows empty user cells.
        const int user = m_doc->userRowOf(historyRow);
        if (user < 0)
            return QString();
        const QString value = m_doc->userInfo().select(user, id);
        if (index.column() != 10)
            return value;
        // Tested before the conversion, so that the out-of-bounds marker is not taken for a kind
        // number.
        if (value == Table::kOutOfBounds)
            return QString();
        switch (resultrows::intValue(value)) {
        case 0:
            return QStringLiteral("브랜드");
        case 1:
            return QStringLiteral("조립PC");
        default:
            return QString();
        }
    }
    default:
        return m_doc->history().select(historyRow, id);
    }
}

QVariant TlsPcListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles{QStringLiteral("순번"),  QStringLiteral("부서"),   QStringLiteral("사용자"),
                                    QStringLiteral("컴퓨터명"), QStringLiteral("IP"),   QStringLiteral("실행파일"),
                                    QStringLiteral("경로"),  QStringLiteral("설치일"), QStringLiteral("생성일"),
                                    QStringLiteral("시리얼"), QStringLiteral("PC 구분")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles.size())
        return titles.at(section);
    return {};
}

Qt::ItemFlags TlsPcListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TlsPcListModel::sort(int column, Qt::SortOrder order)
{
    if (!m_doc || column < 1 || column >= identifiers().size())
        return;
    if (onSortRequested) {
        onSortRequested(identifiers().at(column), order == Qt::AscendingOrder);
        return;
    }
    // sortPcList() replaces the history table and its index, so the rows fetched earlier no longer
    // match. m_record still holds, because the software rows do not move.
    m_doc->sortPcList(identifiers().at(column), order == Qt::AscendingOrder);
    reloadOptionalTableIndex();
}
