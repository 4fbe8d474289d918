/*
 * Serves the two linked tables of the result form: the upper one lists software or users,
 * depending on the view, and the lower one lists the history rows of the selected upper row. Two
 * Qt models hold no data and ask RstTables, which turns displayed rows into records through the
 * visible software rows, the lower row list and a map from owner IDs to records. A change goes
 * into the document first and counts m_changes up; then the affected lists are rebuilt, visible
 * rows before lower rows, and the models are reset. Sorting runs on copies and is applied in a
 * separate step that first checks whether the document, view or change count has moved on.
 */
#include "console/RstTables.h"

#include "console/NumberText.h"
#include "data/FieldText.h"
#include "data/FileCheckList.h"
#include "data/FileHRF.h"
#include "data/ResultRows.h"

#include <QSet>

#include <algorithm>

using resultrows::intValue;
using rsttables::Column;
using rsttables::Side;
using rsttables::View;

namespace {
// Stands in a record for a value nobody supplied, and is also what swTypeText shows for a nonzero
// type.
const QString kNone = QStringLiteral("-");
} // namespace

namespace rsttables {

namespace {

// The texts are decoded as UTF-8 because the titles are Korean. With `cells` false the alignment
// applies to the title alone, and the model reports none for the cells.
Column col(const char* id, const char* title, int width, Qt::Alignment align = Qt::AlignLeft, bool cells = true)
{
    return Column{QString::fromUtf8(id), QString::fromUtf8(title), width, align, cells};
}

} // namespace

// The identifiers double as field names of the stored tables: cell(), setCell() and sortWork()
// look values up by them, so renaming one changes what is read, written and sorted. The lists are
// built on first use and live until the program ends, so references into them stay valid.
const QList<Column>& columns(View view, Side side)
{
    static const QList<Column> swUpper = {
        col("Order", "순번", 40),
        col("GUBUN", "구분", 40, Qt::AlignHCenter),
        col("SW_TYPE", "유형", 40, Qt::AlignHCenter),
        col("COMPANY", "저작권사", 160),
        col("PRODUCT", "프로그램명", 160),
        col("INSTALL_CNT", "설치수량", 80, Qt::AlignHCenter),
        col("RIGHT_CNT", "정품수량", 80, Qt::AlignHCenter),
        col("COPY_CNT", "복제수량", 80, Qt::AlignHCenter),
        col("COPY_PERCENT", "복제율(%)", 80, Qt::AlignHCenter),
    };
    static const QList<Column> swLower = {
        col("Order", "순번", 40),
        col("GROUP_NAME", "회사(부서)명", 80),
        col("USER_NAME", "사용자명", 80),
        col("PC_NAME", "컴퓨터명", 80),
        col("PC_IP", "IP", 120),
        col("EXE_FILE", "실행파일명", 80),
        col("PATH", "파일경로", 80),
        col("INSTALL_DATE", "설치일", 80),
        col("SERIAL_NO", "제품시리얼", 80),
        col("PC_KINDS", "PC종류", 80),
    };
    static const QList<Column> pcUpper = {
        col("Order", "순번", 40),
        col("GROUP_NAME", "회사(부서)명", 80),
        col("USER_NAME", "사용자명", 80),
        col("PC_NAME", "컴퓨터명", 80),
        col("PC_IP", "IP", 120),
        col("PC_KINDS", "PC종류", 80),
    };
    // Only the titles of this table take the alignment.
    static const QList<Column> pcLower = {
        col("Order", "순번", 40, Qt::AlignLeft, false),
        col("GUBUN", "구분", 40, Qt::AlignHCenter, false),
        col("SW_TYPE", "유형", 40, Qt::AlignHCenter, false),
        col("COMPANY", "저작권사", 140, Qt::AlignLeft, false),
        col("PRODUCT", "프로그램명", 140, Qt::AlignLeft, false),
        col("EXE_FILE", "실행파일명", 100, Qt::AlignLeft, false),
        col("PATH", "파일경로", 100, Qt::AlignHCenter, false),
        col("INSTALL_DATE", "설치일", 100, Qt::AlignHCenter, false),
        col("SERIAL_NO", "제품시리얼", 80, Qt::AlignRight, false),
    };
    if (view == View::BySoftware)
        return side == Side::Upper ? swUpper : swLower;
    return side == Side::Upper ? pcUpper : pcLower;
}

// Texts that are already in display form pass through unchanged; anything else is read as a
// number. "0" gives "상용" and "1" gives "-".
QString swTypeText(const QString& stored)
{
    if (stored == QLatin1String("-") || stored == QStringLiteral("상용") || stored == QStringLiteral("폰트"))
        return stored;
    return intValue(stored) != 0 ? kNone : QStringLiteral("상용");
}

// Both counts are widened to 64 bits before subtracting, so two extreme 32-bit values cannot
// overflow. More licences than installations give a negative count: "2" and "5" give "-3".
QString copyCount(const QString& installed, const QString& licensed)
{
    return QString::number(int64_t(intValue(installed)) - int64_t(intValue(licensed)));
}

// The share of installations without a licence, in percent: 4 installed and 1 licensed give 3 / 4
// * 100 = 75. Surplus licences make it negative: 2 and 3 give -50.
QString copyPercent(const QString& installed, const QString& licensed)
{
    const int64_t install = intValue(installed);
    // Without this case the division below would be by zero.
    if (install == 0)
        return QStringLiteral("0.0");
    const float share = float(install - int64_t(intValue(licensed))) / float(install) * 100.0f;
    return numbertext::fixed(double(share), 1);
}

// A menu belongs to the kind of thing its table lists, so the same menu changes sides when the
// view does: the software menu is on the upper table by software and on the lower one by PC.
Menu menuOf(View view, Side side)
{
    const bool upper = side == Side::Upper;
    if (view == View::BySoftware)
        return upper ? Menu::SW : Menu::PC;
    return upper ? Menu::PC : Menu::SW;
}

// Saving is held back while a merge runs, and removing needs a clicked row. The rest depends on
// whether the menu's table is the upper or the lower one, because adding to the lower table needs
// an upper row to attach to.
MenuState menuEnabling(View view, Menu menu, bool hasClickedRow, bool upperSelected, bool needSave, bool merging)
{
    MenuState state;
    state.save = needSave && !merging;
    state.remove = hasClickedRow;
    if (view == View::ByPC) {
        // By PC the user menu is on the upper table and needs no selection, while the software
        // submenu adds to the selected PC.
        state.add = menu == Menu::PC;
        state.submenu = menu == Menu::SW && upperSelected;
    } else {
        // By software the roles are mirrored: software can be added freely, a user only to a
        // selected program.
        state.add = menu == Menu::PC && upperSelected;
        state.submenu = menu == Menu::SW;
    }
    return state;
}

// Builds an entry under the keys addSoftware reads, so typed software takes the same path as
// checklist items. DB_ID "0" marks it as having no checklist row, for which checklistExeFile
// answers "-". PATH is present though empty, so addSoftware passes it through cleanField instead
// of storing "-".
ChecklistRecord typedEntry(const QString& company, const QString& product, const QString& appFile, const QString& version)
{
    return ChecklistRecord{
        {QStringLiteral("GUBUN"), QStringLiteral("3")},   {QStringLiteral("DB_ID"), QStringLiteral("0")},
        {QStringLiteral("COMPANY"), company},             {QStringLiteral("PRODUCT"), product},
        {QStringLiteral("RAW_PRICE"), QStringLiteral("0")}, {QStringLiteral("SW_TYPE"), QStringLiteral("1")},
        {QStringLiteral("GRP_ID"), product},              {QStringLiteral("GRP_NAME"), appFile},
        {QStringLiteral("GRP_SEQ"), version},             {QStringLiteral("EXE_FILE"), appFile},
        {QStringLiteral("PATH"), QString()},
    };
}

} // namespace rsttables

namespace {

// A record's value at a column; empty for a missing record or column.
QString valueOf(const TableMulti& table, int32_t row, const QString& field)
{
    // The column is looked up by name and the whole record is fetched for one value, so this suits
    // single cells; historyKeys and the row rebuilds use valueView for their passes over a table.
    const qint64 column = table.getFieldIndex(field);
    if (column < 0)
        return {};
    const std::optional<QStringList> record = table.getAt(row);
    return record && column < record->size() ? record->at(qsizetype(column)) : QString();
}

// The lower columns of the software view whose values come from the user table. A click on one of
// them sorts the users and regroups the history after them, instead of sorting the history by a
// field of its own.
const QSet<QString>& userKeys()
{
    static const QSet<QString> keys = {"GROUP_NAME", "USER_NAME", "PC_NAME", "PC_KINDS", "PC_IP"};
    return keys;
}

// The counterpart for the PC view: fields read from the software table.
const QSet<QString>& softwareKeys()
{
    static const QSet<QString> keys = {"GUBUN", "COMPANY", "SW_TYPE", "ETC", "PRODUCT"};
    return keys;
}

} // namespace

// ---- the model --------------------------------------------------------------------------

RstTableModel::RstTableModel(RstTables* tables, Side side) : m_tables(tables), m_side(side) {}

int RstTableModel::rowCount(const QModelIndex& parent) const
{
    // The tables are flat. Qt also asks for the children of a cell, and a count other than 0 there
    // would make it see a tree.
    return parent.isValid() ? 0 : m_tables->rowCount(m_side);
}

int RstTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_tables->columnCount(m_side);
}

QVariant RstTableModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also refuses an index of another model or one beyond the present row and column
    // counts, such as an index kept from before a reload.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_tables->cell(m_side, index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Column& c = rsttables::columns(m_tables->view(), m_side).at(index.column());
        // An empty value leaves the alignment of the cells to the view's default.
        if (!c.cellsAligned)
            return {};
        return QVariant::fromValue(Qt::Alignment(c.alignment | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool RstTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid()
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // A refused edit ends here, before any signal or callback, so listeners hear of stored changes
    // alone.
    if (!m_tables->setCell(m_side, index.row(), index.column(), value.toString()))
        return false;
    // The whole row is announced, not just the edited cell: a new RIGHT_CNT also changes COPY_CNT
    // and COPY_PERCENT beside it.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    if (m_tables->onEdited)
        m_tables->onEdited();
    return true;
}

Qt::ItemFlags RstTableModel::flags(const QModelIndex& index) const
{
    // An invalid index stands for the table outside its cells. Drops are allowed there, while a
    // cell itself is no drop target.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_tables->isEditable(m_side, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant RstTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The column count follows the view, so a section number from the other view may lie past the
    // end of the list read below.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column& c = rsttables::columns(m_tables->view(), m_side).at(section);
    if (role == Qt::DisplayRole)
        return c.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(c.alignment | Qt::AlignVCenter));
    return {};
}

void RstTableModel::sort(int column, Qt::SortOrder order)
{
    // Runs the whole sort on the calling thread. A caller that wants it on a worker takes
    // sortWork() instead.
    m_tables->sort(m_side, column, order == Qt::AscendingOrder);
}

void RstTableModel::reload()
{
    // The rows live in RstTables, so nothing happens between the two calls. The reset makes
    // attached views drop their indexes and selection and read counts, titles and cells again,
    // which a change of view needs because the columns differ.
    beginResetModel();
    endResetModel();
}

// ---- the tables -------------------------------------------------------------------------

RstTables::RstTables() : m_upper(this, Side::Upper), m_lower(this, Side::Lower) {}

RstTables::~RstTables() = default;

// Reads both IDs of the history rows from `from` on as integers, entry k describing row from + k:
// with 5 rows and `from` 3 the result covers rows 3 and 4. It uses nothing but the table passed
// in, so sortWork can run it on a sorted copy.
RstTables::HistoryKeys RstTables::historyKeys(const TableMulti& history, int32_t from)
{
    HistoryKeys keys;
    const qint64 sw = history.getFieldIndex(QStringLiteral("SW_ID"));
    const qint64 user = history.getFieldIndex(QStringLiteral("USER_ID"));
    const int32_t count = int32_t(history.getCount());
    // When `from` lies past the end the difference is negative, and converted to size_t it would
    // ask for an enormous reservation.
    keys.software.reserve(size_t(std::max(0, count - from)));
    keys.user.reserve(size_t(std::max(0, count - from)));
    for (int32_t i = std::max(0, from); i < count; ++i) {
        // A value the record lacks counts as 0.
        keys.software.push_back(sw >= 0 ? intValue(history.valueView(i, qsizetype(sw))) : 0);
        keys.user.push_back(user >= 0 ? intValue(history.valueView(i, qsizetype(user))) : 0);
    }
    return keys;
}

// Read from the document on first need and kept. The rule for users of the result is that entry i
// describes history row i, so any change to the history's order or length must extend, replace or
// invalidate the keys.
const RstTables::HistoryKeys& RstTables::keys()
{
    if (!m_keysValid) {
        m_keys = m_rst ? historyKeys(m_rst->m_pPCHistory) : HistoryKeys{};
        m_keysValid = true;
    }
    return m_keys;
}

// Extends the keys by the rows added at the end, which spares reading the whole history again.
// `from` must be the row count taken before the first addition, or the entries no longer line up
// with their rows. Keys that are not valid are left alone, as keys() will read everything anyway.
void RstTables::historyAppended(qsizetype from)
{
    if (!m_keysValid || !m_rst)
        return;
    const HistoryKeys added = historyKeys(m_rst->m_pPCHistory, int32_t(from));
    m_keys.software.insert(m_keys.software.end(), added.software.begin(), added.software.end());
    m_keys.user.insert(m_keys.user.end(), added.user.begin(), added.user.end());
}

void RstTables::setDocument(FileRST* rst, std::optional<HistoryKeys> keys)
{
    m_rst = rst;
    // Lets a sort still under way notice the new document even if it sits at the same address as
    // the old one.
    ++m_changes;
    // Prepared keys are accepted only if there is one for each history row; with another length
    // the lower list would pick wrong rows. Otherwise keys() reads them later.
    m_keysValid = rst && keys && keys->software.size() == rst->m_pPCHistory.getCount();
    m_keys = m_keysValid ? std::move(*keys) : HistoryKeys{};
    // Cleared before the rebuild below, which would otherwise list the history of a row number
    // chosen in the previous document.
    m_selected = -1;
    m_remembered = -1;
    selectTableType(m_view);
}

// The ID map depends on the view and is made again along with both row lists. The selected row
// number is kept and now names a row of the other kind; rebuildLowerRows drops it if the new upper
// table is shorter.
void RstTables::selectTableType(View view)
{
    m_view = view;
    rebuildIdMap();
    rebuildVisibleRows();
    rebuildLowerRows();
    reloadBoth();
}

// Lists the software records to show, in ascending record order: kinds 1, 99, 2 give records 0 and
// 2. rowOfRecord's binary search relies on that order.
void RstTables::rebuildVisibleRows()
{
    m_showSW.clear();
    if (!m_rst)
        return;
    TableMulti& sw = m_rst->m_pSWList;
    // The stored software table itself is reordered here, once; later rebuilds keep the order left
    // by clicks and moves. An ID map built just before stays right, because in this view it points
    // into the user table.
    if (m_isFirst && m_view == View::BySoftware) {
        sw.sortByFieldName(QStringLiteral("GUBUN"), true);
        m_isFirst = false;
    }
    const qint64 gubun = sw.getFieldIndex(QStringLiteral("GUBUN"));
    const int32_t count = int32_t(sw.size());
    m_showSW.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        // Without a GUBUN column nothing can be recognised as hidden, so each record is shown.
        if (gubun < 0 || sw.valueView(i, qsizetype(gubun)) != u"99")
            m_showSW.append(i);
    }
}

// Maps an integer ID to its record in the table that supplies the lower list's names: users by
// software, software by PC. It holds record numbers, so it must be rebuilt after that table is
// sorted, extended or cut. If an ID occurs twice, the later record replaces the earlier one.
void RstTables::rebuildIdMap()
{
    m_idToRow.clear();
    if (!m_rst)
        return;
    const TableMulti& table = m_view == View::BySoftware ? m_rst->m_pUserInfo : m_rst->m_pSWList;
    const qint64 idColumn = table.getFieldIndex(QStringLiteral("ID"));
    const int32_t count = int32_t(table.size());
    if (idColumn < 0)
        return;
    m_idToRow.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        // A record too short to have an ID is left out, so it cannot be found under a number it
        // does not carry.
        if (idColumn < table.valueCount(i))
            m_idToRow.insert(intValue(table.valueView(i, qsizetype(idColumn))), i);
    }
}

// Turns an upper row into a record number, or -1 if there is none. By software it goes through
// m_showSW, so that list must be current; by PC row and record are the same.
int32_t RstTables::upperRecord(int row) const
{
    if (!m_rst || row < 0)
        return -1;
    if (m_view == View::BySoftware)
        return row < m_showSW.size() ? m_showSW.at(row) : -1;
    return row < int(m_rst->m_pUserInfo.getCount()) ? row : -1;
}

// Finds a record again by its contents after a sort has changed its number. IDs may repeat, so a
// match needs the complete record; of identical records the first is returned.
int32_t RstTables::recordOf(const TableMulti& table, const QStringList& record, bool visibleOnly)
{
    const qint64 idColumn = table.getFieldIndex(QStringLiteral("ID"));
    const qint64 gubun = table.getFieldIndex(QStringLiteral("GUBUN"));
    if (idColumn < 0 || idColumn >= record.size())
        return -1;
    const QString& id = record.at(qsizetype(idColumn));
    const int32_t count = int32_t(table.size());
    for (int32_t i = 0; i < count; ++i) {
        if (table.valueView(i, qsizetype(idColumn)) != id)
            continue;
        // A hidden record has no row the selection could move to.
        if (visibleOnly && gubun >= 0 && table.valueView(i, qsizetype(gubun)) == u"99")
            continue;
        // Fetches the complete record only for rows whose ID already matches, which keeps the
        // search over a long table cheap.
        if (table.getAt(i) == record)
            return i;
    }
    return -1;
}

// The inverse of upperRecord.
int RstTables::rowOfRecord(int32_t record) const
{
    if (!m_rst || record < 0)
        return -1;
    if (m_view == View::ByPC)
        return record < int32_t(m_rst->m_pUserInfo.getCount()) ? int(record) : -1;
    // With visible records 0, 2 and 5, record 2 gives row 1. For record 3 the search stops at 5,
    // which is not equal, so the answer is -1.
    const auto it = std::lower_bound(m_showSW.cbegin(), m_showSW.cend(), record);
    return it != m_showSW.cend() && *it == record ? int(it - m_showSW.cbegin()) : -1;
}

// Collects the history rows whose integer key equals the ID of the selected record: keys 7, 3, 7
// and ID 7 give rows 0 and 2. The visible rows must be rebuilt first, because both the range check
// and upperRecord read them.
void RstTables::rebuildLowerRows()
{
    m_lowerRows.clear();
    // After a deletion or a change of view the remembered number may lie past the end; it is
    // forgotten rather than moved to a neighbour.
    if (m_selected >= rowCount(Side::Upper))
        m_selected = -1;
    const int32_t record = upperRecord(m_selected);
    if (record < 0)
        return;
    const bool bySoftware = m_view == View::BySoftware;
    const TableMulti& owners = bySoftware ? m_rst->m_pSWList : m_rst->m_pUserInfo;
    const int32_t id = intValue(valueOf(owners, record, QStringLiteral("ID")));
    const std::vector<int32_t>& key = bySoftware ? keys().software : keys().user;
    for (size_t i = 0; i < key.size(); ++i)
        if (key[i] == id)
            m_lowerRows.append(int32_t(i));
}

// The upper side refreshes its visible rows as part of the reload. The lower side does not, so
// callers run rebuildLowerRows themselves beforehand.
void RstTables::reload(Side side)
{
    if (side == Side::Upper)
        rebuildVisibleRows();
    model(side)->reload();
}

void RstTables::reloadBoth()
{
    reload(Side::Upper);
    reload(Side::Lower);
}

int RstTables::rowCount(Side side) const
{
    if (!m_rst)
        return 0;
    if (side == Side::Lower)
        return int(m_lowerRows.size());
    return m_view == View::BySoftware ? int(m_showSW.size()) : int(m_rst->m_pUserInfo.getCount());
}

int RstTables::columnCount(Side side) const
{
    return int(rsttables::columns(m_view, side).size());
}

// Finds the record behind the row, then reads the field named by the column's identifier;
// numbering, copy figures and type texts are worked out on the way and never stored.
QString RstTables::cell(Side side, int row, int column) const
{
    if (!m_rst || row < 0 || row >= rowCount(side) || column < 0 || column >= columnCount(side))
        return {};
    const QString& id = rsttables::columns(m_view, side).at(column).identifier;
    if (side == Side::Upper) {
        const int32_t record = upperRecord(row);
        if (m_view == View::ByPC) {
            if (id == QLatin1String("Order"))
                return QString::asprintf("%03d", row + 1);
            const QString value = valueOf(m_rst->m_pUserInfo, record, id);
            if (id == QLatin1String("PC_KINDS"))
                return intValue(value) != 0 ? QStringLiteral("조립") : QStringLiteral("브랜드");
            return value;
        }
        const TableMulti& sw = m_rst->m_pSWList;
        // Numbered by record, not by row, so hidden records leave gaps: with the second of three
        // records hidden, the rows read 001 and 003.
        if (id == QLatin1String("Order"))
            return QString::asprintf("%03d", record + 1);
        if (id == QLatin1String("SW_TYPE"))
            return rsttables::swTypeText(valueOf(sw, record, id));
        if (id == QLatin1String("COPY_CNT"))
            return rsttables::copyCount(valueOf(sw, record, QStringLiteral("INSTALL_CNT")),
                                        valueOf(sw, record, QStringLiteral("RIGHT_CNT")));
        if (id == QLatin1String("COPY_PERCENT"))
            return rsttables::copyPercent(valueOf(sw, record, QStringLiteral("INSTALL_CNT")),
                                          valueOf(sw, record, QStringLiteral("RIGHT_CNT")));
        return valueOf(sw, record, id);
    }
    if (id == QLatin1String("Order"))
        return QString::asprintf("%03d", row + 1);
    const TableMulti& history = m_rst->m_pPCHistory;
    const int32_t h = m_lowerRows.at(row);
    static const QSet<QString> historyColumns = {"EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"};
    if (historyColumns.contains(id))
        return valueOf(history, h, id);
    // The user (by software) or the software (by PC) of the installation; a missing one
    // gives empty cells.
    const bool bySoftware = m_view == View::BySoftware;
    // The history stores just the owner's ID; names and types are fetched from the owner's record
    // through the map, so an edited user name shows here without touching the history.
    const int32_t ownerId = intValue(valueOf(history, h, bySoftware ? QStringLiteral("USER_ID") : QStringLiteral("SW_ID")));
    const auto it = m_idToRow.constFind(ownerId);
    if (it == m_idToRow.constEnd())
        return {};
    const TableMulti& owners = bySoftware ? m_rst->m_pUserInfo : m_rst->m_pSWList;
    const QString value = valueOf(owners, it.value(), id);
    // Unlike the upper table, which names both kinds, this list leaves the cell empty for a
    // nonzero value.
    if (bySoftware && id == QLatin1String("PC_KINDS"))
        return intValue(value) == 0 ? QStringLiteral("브랜드") : QString();
    if (!bySoftware && id == QLatin1String("SW_TYPE"))
        return rsttables::swTypeText(value);
    if (!bySoftware && id == QLatin1String("ETC") && value == QLatin1String("-"))
        return {};
    return value;
}

// One upper column can be edited in each view: the licence count by software, the user name by PC.
// setCell relies on this check for the document, the side and the column range.
bool RstTables::isEditable(Side side, int column) const
{
    if (!m_rst || side != Side::Upper || column < 0 || column >= columnCount(side))
        return false;
    const QString& id = rsttables::columns(m_view, side).at(column).identifier;
    return m_view == View::BySoftware ? id == QLatin1String("RIGHT_CNT") : id == QLatin1String("USER_NAME");
}

void RstTables::selectionWillChange()
{
    // Just the selection that drives the lower list is cleared; m_remembered stays, so move()
    // still knows its row.
    m_selected = -1;
    m_lowerRows.clear();
    reload(Side::Lower);
}

void RstTables::upperRowWillBeSelected(int row)
{
    // Two copies of the row are kept for different uses: m_selected decides what the lower table
    // lists, m_remembered is the row move() shifts.
    m_remembered = row;
    m_selected = row;
    rebuildLowerRows();
    reload(Side::Lower);
}

void RstTables::reloadOptionalViewIndex()
{
    rebuildLowerRows();
    reload(Side::Lower);
}

void RstTables::sort(Side side, int column, bool ascending)
{
    // The first call sorts the copies and returns the step that puts them into the document; the
    // second call runs that step. An unsortable column gives an empty function, and nothing
    // happens.
    if (const SortWork work = sortWork(side, column, ascending))
        work()();
}

// Splits a sort into three stages: this call copies what is needed, the returned function sorts
// the copies and may run on a worker, and the function that one returns applies the result on the
// thread that owns the tables. Both keep a plain pointer to this object, which must outlive them.
RstTables::SortWork RstTables::sortWork(Side side, int column, bool ascending)
{
    if (!m_rst || column < 0 || column >= columnCount(side))
        return {};
    const QString key = rsttables::columns(m_view, side).at(column).identifier;
    if (key == QLatin1String("Order"))
        return {};
    // What the click reorders: the software or the users (the history regrouped after
    // them where the view reads it through them), or the history itself.
    enum class Sorted { Software, Users, History };
    Sorted sorted = Sorted::History;
    bool regroup = true;
    if (side == Side::Upper) {
        // Computed columns name no stored column: the order stays.
        sorted = m_view == View::BySoftware ? Sorted::Software : Sorted::Users;
        // Sorting users also regroups the history by user; sorting software from the upper table
        // leaves the history as it is.
        regroup = sorted == Sorted::Users;
    } else if (m_view == View::BySoftware && userKeys().contains(key)) {
        sorted = Sorted::Users;
    } else if (m_view == View::ByPC && softwareKeys().contains(key)) {
        sorted = Sorted::Software;
    } else {
        // The column belongs to the history itself, so no owner table is involved.
        regroup = false;
    }
    const bool historyChanges = sorted == Sorted::History || regroup;
    // Copies share the tables' storage until sorted; the scratch result carries them.
    auto scratch = std::make_shared<FileRST>();
    if (sorted == Sorted::Software)
        scratch->m_pSWList = m_rst->m_pSWList;
    if (sorted == Sorted::Users)
        scratch->m_pUserInfo = m_rst->m_pUserInfo;
    if (historyChanges)
        scratch->m_pPCHistory = m_rst->m_pPCHistory;
    // An upper sort moves the selected record: the selection (and the lower list with
    // it) follows the record to its new row, found on the worker.
    const int selectedRow = m_selected;
    std::optional<QStringList> followed;
    // The contents are remembered, not the number, since the sort gives the record a new number.
    if (side == Side::Upper && selectedRow >= 0)
        followed = (sorted == Sorted::Software ? m_rst->m_pSWList : m_rst->m_pUserInfo).getAt(upperRecord(selectedRow));
    const FileRST* document = m_rst;
    const View view = m_view;
    // Compared again when the result is applied, to detect edits made while the copies were being
    // sorted.
    const quint64 changes = m_changes;
    return [this, scratch, document, view, changes, side, column, sorted, regroup, historyChanges, key, ascending,
            selectedRow, followed] {
        // From here to the returned function only the scratch result and captured values are used,
        // so the document can be shown and edited meanwhile.
        if (sorted == Sorted::Software)
            scratch->m_pSWList.sortByFieldName(key, ascending);
        else if (sorted == Sorted::Users)
            scratch->m_pUserInfo.sortByFieldName(key, ascending);
        else
            scratch->m_pPCHistory.sortByFieldName(key, ascending);
        // Must follow the sort of the owners, because the history is grouped after their new
        // order.
        if (regroup && sorted == Sorted::Users)
            scratch->sortPCHistoryWithUserID();
        else if (regroup)
            scratch->sortPCHistoryWithSWID();
        auto keys = std::make_shared<HistoryKeys>();
        // Prepared in this stage so that applying needs no further pass over the history.
        if (historyChanges)
            *keys = historyKeys(scratch->m_pPCHistory);
        const int32_t followedRecord =
            followed ? recordOf(sorted == Sorted::Software ? scratch->m_pSWList : scratch->m_pUserInfo, *followed,
                                sorted == Sorted::Software)
                     : -1;
        return std::function<void()>([this, scratch, keys, document, view, changes, side, column, ascending, sorted,
                                      historyChanges, selectedRow, followedRecord] {
            // With another document or view the click has lost its meaning, and the copies are
            // dropped.
            if (m_rst != document || m_view != view)
                return;
            // Changed meanwhile (a merge or a lookup that ended): the click sorts the
            // tables as they are now.
            if (m_changes != changes) {
                // Applying the copies would undo the newer change, so they are discarded and the
                // sort is done afresh on this thread.
                sort(side, column, ascending);
                return;
            }
            if (sorted == Sorted::Software)
                m_rst->m_pSWList = scratch->m_pSWList;
            if (sorted == Sorted::Users)
                m_rst->m_pUserInfo = scratch->m_pUserInfo;
            // The history and its keys are replaced together, as entry i must keep describing row
            // i.
            if (historyChanges) {
                m_rst->m_pPCHistory = scratch->m_pPCHistory;
                m_keys = std::move(*keys);
                m_keysValid = true;
            }
            // The lower list reads the selected row through the visible rows: they are
            // made for the new order first.
            if (sorted == Sorted::Software)
                rebuildVisibleRows();
            // An upper sort does not reorder the table the ID map points into, so the map needs no
            // rebuild here.
            if (side == Side::Upper) {
                // The selection moves only if it is still the row it was at the click; a row
                // chosen meanwhile is left alone. If the record went from row 4 to row 1,
                // m_selected becomes 1, and m_remembered with it if it was also 4.
                if (followedRecord >= 0 && m_selected == selectedRow) {
                    const int row = rowOfRecord(followedRecord);
                    if (row >= 0) {
                        if (m_remembered == m_selected)
                            m_remembered = row;
                        m_selected = row;
                    }
                }
                rebuildLowerRows();
                m_upper.reload();
                m_lower.reload();
                return;
            }
            // The lookup of the lower table follows the order of the table it reads.
            if (sorted != Sorted::History)
                rebuildIdMap();
            rebuildLowerRows();
            reload(Side::Lower);
        });
    };
}

// Writes into the stored table of the upper side, with the column identifier as field name. The
// text goes through cleanField first, as other typed values do.
bool RstTables::setCell(Side side, int row, int column, const QString& text)
{
    if (!isEditable(side, column) || row < 0 || row >= rowCount(side))
        return false;
    const QString& id = rsttables::columns(m_view, side).at(column).identifier;
    TableMulti& table = m_view == View::BySoftware ? m_rst->m_pSWList : m_rst->m_pUserInfo;
    // Makes a sort already under way start again on the new value instead of replacing it with its
    // older copy.
    ++m_changes;
    return table.setValue(upperRecord(row), id, cleanField(text));
}

// Sets each licence count to the installation count, hidden records included. A program with 5
// installations then shows 0 copies and 0.0 percent.
void RstTables::allLicensed()
{
    if (!m_rst)
        return;
    TableMulti& sw = m_rst->m_pSWList;
    const int32_t count = int32_t(sw.getCount());
    for (int32_t i = 0; i < count; ++i)
        sw.setValue(i, QStringLiteral("RIGHT_CNT"), valueOf(sw, i, QStringLiteral("INSTALL_CNT")));
    ++m_changes;
    reload(Side::Upper);
}

// Exchanges the remembered row with its visible neighbour. Hidden records in between are passed
// over: with records 0 and 2 visible, moving row 1 up exchanges records 2 and 0 and does not
// involve record 1.
bool RstTables::move(bool up)
{
    if (!m_rst || m_view != View::BySoftware)
        return false;
    const int row = m_remembered;
    const int neighbour = up ? row - 1 : row + 1;
    const int rows = int(m_showSW.size());
    // After a delete or a sort the remembered row may name no row any more.
    if (row < 0 || row >= rows || neighbour < 0 || neighbour >= rows)
        return false;
    if (!m_rst->m_pSWList.swapNum1(m_showSW.at(row), m_showSW.at(neighbour)))
        return false;
    ++m_changes;
    // Follows the moved record, so repeated moves carry the same one further.
    m_remembered = neighbour;
    if (m_selected == row)
        m_selected = neighbour;
    // The same software stays selected, so the lower list is still right and needs no rebuild.
    reload(Side::Upper);
    return true;
}

// Rows are turned into record numbers before anything is deleted, because a deletion shifts the
// numbers that the row lists hold. Rows out of range are ignored and repeated ones count once.
bool RstTables::deleteRows(Side side, const QList<int>& rows)
{
    if (!m_rst)
        return false;
    QList<int32_t> records;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount(side))
            continue;
        const int32_t record = side == Side::Lower ? m_lowerRows.at(row) : upperRecord(row);
        if (!records.contains(record))
            records.append(record);
    }
    bool deleted = false;
    if (side == Side::Lower)
        deleted = m_rst->deletePCHistory(records);
    else if (m_view == View::BySoftware)
        deleted = m_rst->deleteSW(records);
    else
        deleted = m_rst->deleteUser(records);
    historyChanged();
    // The rebuild runs whatever the deletion returned, and in this order: the lower rows are found
    // through the visible rows.
    rebuildIdMap();
    rebuildVisibleRows();
    rebuildLowerRows();
    reloadBoth();
    return deleted;
}

// Overwrites the chosen columns with "-" for all users; the bits combine, so kEraseUserName |
// kEraseIP clears USER_NAME and PC_IP. IDs are untouched, so the history keeps its links and the
// row lists stay valid.
bool RstTables::eraseUserColumns(int mask)
{
    if (!m_rst || mask == 0)
        return false;
    const struct {
        int bit;
        const char* column;
    } bits[] = {{rsttables::kEraseGroupName, "GROUP_NAME"},
                {rsttables::kEraseUserName, "USER_NAME"},
                {rsttables::kEraseComputerName, "PC_NAME"},
                {rsttables::kEraseIP, "PC_IP"}};
    TableMulti& users = m_rst->m_pUserInfo;
    const int32_t count = int32_t(users.getCount());
    for (const auto& b : bits) {
        if (!(mask & b.bit))
            continue;
        for (int32_t i = 0; i < count; ++i)
            users.setValue(i, QLatin1String(b.column), QStringLiteral("-"));
    }
    ++m_changes;
    reloadBoth();
    return true;
}

// Adds a user without installations and returns its record number, which is also its upper row in
// the PC view, or -1 if no ID was free or the record was refused.
int RstTables::addUser(const QString& computerName, const QString& companyName, const QString& userName,
                       const QString& pcType)
{
    if (!m_rst)
        return -1;
    TableMulti& users = m_rst->m_pUserInfo;
    const int32_t id = m_rst->getNewId(&users);
    if (id < 0)
        return -1;
    // The values carry no field names; their position alone decides the column, so the order here
    // must match the user table.
    const QStringList record = {QString::number(id), cleanField(companyName), cleanField(computerName),
                                cleanField(userName), QStringLiteral("-"), QStringLiteral("-"), cleanField(pcType),
                                QStringLiteral("-"), QStringLiteral("-")};
    if (users.add(record) < 0)
        return -1;
    ++m_changes;
    rebuildIdMap();
    rebuildLowerRows();
    reloadBoth();
    return int(users.getCount()) - 1;
}

// Adds one software record per entry and one history row for each pair of entry and user: 2
// entries and 3 users make 2 programs and 6 history rows, and the result is 2.
int RstTables::addSoftware(const ChecklistRecords& entries, const QStringList& userIds,
                           const QString& installCount)
{
    if (!m_rst)
        return 0;
    // "-" stands for a key the entry lacks; a key that is present but empty keeps its own value.
    const auto value = [](const ChecklistRecord& entry, const char* key) {
        const auto it = entry.constFind(QLatin1String(key));
        return it == entry.constEnd() ? kNone : cleanField(it.value());
    };
    TableMulti& sw = m_rst->m_pSWList;
    TableMulti& history = m_rst->m_pPCHistory;
    // Taken before the loop, because historyAppended needs the row where the additions start.
    const qsizetype firstNew = qsizetype(history.getCount());
    int added = 0;
    for (const ChecklistRecord& entry : entries) {
        const int32_t id = m_rst->getNewId(&sw);
        // Ends the run without undoing it: the entries added so far stay and are counted and
        // shown.
        if (id < 0)
            break;
        // Read apart from the other fields because an empty price, not just a missing one, is
        // stored as "-".
        const QString price = entry.value(QStringLiteral("RAW_PRICE"));
        const QStringList record = {QString::number(id),
                                    value(entry, "GUBUN"),
                                    value(entry, "DB_ID"),
                                    value(entry, "COMPANY"),
                                    value(entry, "PRODUCT"),
                                    price.isEmpty() ? kNone : cleanField(price),
                                    installCount,
                                    kNone,
                                    value(entry, "SW_TYPE"),
                                    value(entry, "GRP_ID"),
                                    value(entry, "GRP_NAME"),
                                    value(entry, "GRP_SEQ"),
                                    QStringLiteral("0")};
        // Skipping the entry also skips its history rows, so none refers to an ID that was not
        // stored.
        if (sw.add(record) < 0)
            continue;
        ++added;
        for (const QString& user : userIds)
            history.add(QStringList{cleanField(user), QString::number(id), value(entry, "EXE_FILE"),
                                    value(entry, "PATH"), kNone, kNone, kNone});
    }
    historyAppended(firstNew);
    ++m_changes;
    rebuildIdMap();
    rebuildVisibleRows();
    rebuildLowerRows();
    reloadBoth();
    return added;
}

// Offers the users that have no row in the lower list; in the software view these are the ones
// without the selected program. With nothing selected the list is empty and all users are offered.
QList<QStringList> RstTables::candidateUsers() const
{
    QList<QStringList> candidates;
    if (!m_rst)
        return candidates;
    const TableMulti& history = m_rst->m_pPCHistory;
    QSet<int32_t> found;
    for (const int32_t h : m_lowerRows)
        found.insert(intValue(valueOf(history, h, QStringLiteral("USER_ID"))));
    const TableMulti& users = m_rst->m_pUserInfo;
    const int32_t count = int32_t(users.getCount());
    for (int32_t i = 0; i < count; ++i) {
        if (!found.contains(intValue(valueOf(users, i, QStringLiteral("ID")))))
            candidates.append(users.getAt(i).value_or(QStringList()));
    }
    return candidates;
}

// Goes through the user table rather than the given IDs, so the new rows come in table order,
// unknown IDs add nothing and an ID given twice counts once. A software ID that matches no record
// as text adds nothing at all.
int RstTables::attachUsers(const QString& softwareId, const QStringList& userIds, const QString& exeFile)
{
    if (!m_rst)
        return 0;
    const TableMulti& sw = m_rst->m_pSWList;
    bool exists = false;
    for (int32_t i = 0; i < int32_t(sw.getCount()) && !exists; ++i)
        exists = valueOf(sw, i, QStringLiteral("ID")) == softwareId;
    if (!exists)
        return 0;
    const QString& swId = softwareId;
    const QSet<QString> chosen(userIds.cbegin(), userIds.cend());
    const TableMulti& users = m_rst->m_pUserInfo;
    TableMulti& history = m_rst->m_pPCHistory;
    const qsizetype firstNew = qsizetype(history.getCount());
    int added = 0;
    const int32_t count = int32_t(users.getCount());
    for (int32_t i = 0; i < count; ++i) {
        const QString id = valueOf(users, i, QStringLiteral("ID"));
        if (!chosen.contains(id))
            continue;
        if (history.add(QStringList{id, swId, cleanField(exeFile), kNone, kNone, kNone, kNone}) >= 0)
            ++added;
    }
    historyAppended(firstNew);
    ++m_changes;
    // Software and users are unchanged, so the ID map and the visible rows still hold; just the
    // lower list may have grown.
    rebuildLowerRows();
    reloadBoth();
    return added;
}

bool RstTables::mergeHRF(FileHRF& hrf)
{
    // Without a document the merge is not attempted and counts as failed.
    return merged(m_rst && m_rst->addHRF(&hrf));
}

bool RstTables::mergeRST(FileRST& other)
{
    return merged(m_rst && m_rst->mergeRST(&other));
}

// After a successful merge, whatever is derived from the three tables is built again; after a
// failure the lists and the display are left as they were.
bool RstTables::merged(bool ok)
{
    if (!ok)
        return false;
    historyChanged();
    rebuildIdMap();
    rebuildVisibleRows();
    rebuildLowerRows();
    reloadBoth();
    return true;
}

// Looks up the program file of a checklist item by its number, opening the list on each call. The
// first matching row decides: if it has no EXE_FILE value the answer is "-", even if a later row
// has one.
QString rsttables::checklistExeFile(const QString& checklistPath, const QString& dbId)
{
    const int32_t wanted = intValue(dbId);
    // Number 0 means no checklist item, as typedEntry stores it, so the list is not opened.
    if (wanted == 0)
        return kNone;
    FileCheckList list;
    if (!list.openWithFileName(checklistPath, true))
        return kNone;
    const TableMulti& rows = list.m_pCheckList;
    const qint64 idColumn = rows.getFieldIndex(QStringLiteral("DB_ID"));
    const qint64 exeColumn = rows.getFieldIndex(QStringLiteral("EXE_FILE"));
    const int32_t count = int32_t(rows.getCount());
    for (int32_t i = 0; i < count; ++i) {
        const std::optional<QStringList> row = rows.getAt(i);
        if (!row || idColumn < 0 || idColumn >= row->size() || intValue(row->at(qsizetype(idColumn))) != wanted)
            continue;
        return exeColumn >= 0 && exeColumn < row->size() ? row->at(qsizetype(exeColumn)) : kNone;
    }
    return kNone;
}

// The table that lists software takes the drop: the upper one by software, the lower one by PC. A
// proposed row equal to the row count, meaning after the last row, is accepted, and so is Qt's -1
// for no particular row.
bool RstTables::acceptsDrop(Side side, int proposedRow, bool fromSameTable) const
{
    if (!m_rst || fromSameTable || proposedRow > rowCount(side))
        return false;
    return m_view == View::BySoftware ? side == Side::Upper : side == Side::Lower;
}
