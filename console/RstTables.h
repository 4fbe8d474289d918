#pragma once
// The two linked tables of the investigation-result form, without widgets: the
// by-software view (software above, the PCs of the selected software below) and the
// by-PC view (PCs above, the software of the selected PC below), every cell they
// show, and every change the investigator makes through them (editing, sorting,
// moving, deleting, all licensed, the privacy erase, adding software and PCs).
//
// The tables are the document's own ("#SWLIST", "#USERINFO", "#PCHISTORY" of a
// FileRST the form owns); a table row stands for a record through the visible-row
// list (software rows of kind "99" are never shown) or the lower list (the history
// rows of the selected upper row). Without a document nothing is shown and nothing
// changes.
#include "console/ChecklistRecord.h"
#include "data/FileRST.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class FileHRF;
class FileRST;
class RstTables;

namespace rsttables {

enum class View { BySoftware = 0, ByPC = 1 };
enum class Side { Upper = 0, Lower = 1 };
// The context menus: the software menu and the PC menu.
enum class Menu { SW, PC };

struct Column {
    QString identifier;
    QString title;
    int width = 80;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool cellsAligned = true; // false: the alignment is the title's only
};
const QList<Column>& columns(View view, Side side);

// "유형": "-", "상용" and "폰트" as stored; any other value "-" when its integer value
// is not 0, else "상용".
QString swTypeText(const QString& stored);
// "복제수량": installed minus licensed (integer values, 64 bits).
QString copyCount(const QString& installed, const QString& licensed);
// "복제율(%)": (installed - licensed) / installed x 100 in single precision, one
// decimal; "0.0" when nothing is installed.
QString copyPercent(const QString& installed, const QString& licensed);

// The menu each table carries in a view.
Menu menuOf(View view, Side side);

// Which context-menu items are enabled when `menu` opens.
struct MenuState {
    bool save = false;    // saving: unsaved changes and no merge running
    bool remove = false;  // deleting: the menu's table has a clicked row
    bool add = false;     // adding PCs (by software) or a PC (by PC)
    bool submenu = false; // the items with a submenu (adding software)
};
MenuState menuEnabling(View view, Menu menu, bool hasClickedRow, bool upperSelected, bool needSave, bool merging);

// Privacy mask bits and the user column each blanks.
constexpr int kEraseGroupName = 0x1;
constexpr int kEraseUserName = 0x10;
constexpr int kEraseComputerName = 0x100;
constexpr int kEraseIP = 0x1000;

// The checklist entry of software typed by hand.
ChecklistRecord typedEntry(const QString& company, const QString& product, const QString& appFile, const QString& version);

// The EXE_FILE of the first "#CHECKLIST" row of the checklist at `checklistPath` whose
// DB_ID has the integer value of `dbId`; "-" when DB_ID is 0, the checklist cannot be
// read or no row matches.
QString checklistExeFile(const QString& checklistPath, const QString& dbId);

} // namespace rsttables

// One table of the form, read through the tables' state. Resets when the tables say so.
class RstTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RstTableModel(RstTables* tables, rsttables::Side side);

    rsttables::Side side() const { return m_side; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A header click: the tables sort the document by that column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    friend class RstTables;
    void reload();

    RstTables* m_tables;
    rsttables::Side m_side;
};

class RstTables {
public:
    using View = rsttables::View;
    using Side = rsttables::Side;

    RstTables();
    ~RstTables();
    RstTables(const RstTables&) = delete;
    RstTables& operator=(const RstTables&) = delete;

    // The integer values of every history row's SW_ID and USER_ID, in history order:
    // what the lower list is built from, so a selection never walks the rows themselves.
    struct HistoryKeys {
        std::vector<int32_t> software;
        std::vector<int32_t> user;
    };
    // The keys of the rows from `from` on.
    static HistoryKeys historyKeys(const TableMulti& history, int32_t from = 0);

    // The document shown; null: no table (a result still being read or unreadable).
    // Sets up the view again and empties the lower list. `keys`, when given, are the
    // document's history keys (made where the document was read).
    void setDocument(FileRST* rst, std::optional<HistoryKeys> keys = std::nullopt);
    FileRST* document() const { return m_rst; }

    RstTableModel* model(Side side) { return side == Side::Upper ? &m_upper : &m_lower; }

    // Called after every change of the document's tables made elsewhere than here.
    std::function<void()> onEdited;

    // ---- the views ------------------------------------------------------------------
    View view() const { return m_view; }
    // Sets up the chosen view: its columns, the ID lookup of the lower table, the lower
    // list of the selected upper row and both tables.
    void selectTableType(View view);
    // The first display of the software table after a file was opened sorts it by
    // GUBUN once.
    void setFirst(bool first) { m_isFirst = first; }

    int rowCount(Side side) const;
    int columnCount(Side side) const;
    QString cell(Side side, int row, int column) const;
    bool isEditable(Side side, int column) const;

    // Record indices of the visible software rows, ascending.
    const QList<int32_t>& showSWArray() const { return m_showSW; }
    // History rows of the lower table, in history order.
    const QList<int32_t>& optionalTableIndexes() const { return m_lowerRows; }
    // ID (integer value) -> row of the table the lower table reads.
    const QHash<int32_t, int32_t>& IDandIndexMap() const { return m_idToRow; }
    // The upper row last about to be selected; -1 before any.
    int baseTableviewSelectedRow() const { return m_remembered; }
    // The record of upper row `row` (software record in the by-software view, user
    // record in the by-PC view); -1 when there is none.
    int32_t upperRecord(int row) const;

    // ---- selecting --------------------------------------------------------------------
    // The upper table's selection is about to change: the lower list empties.
    void selectionWillChange();
    // Upper row `row` is about to be selected: remembered, and the lower list lists its
    // history rows.
    void upperRowWillBeSelected(int row);
    // The upper row selected now (as the form reported it); -1: none. After a change
    // that reloads the upper table the form selects it again.
    int selectedUpperRow() const { return m_selected; }
    // The lower list of the selected upper row (empty with none).
    void reloadOptionalViewIndex();

    // ---- changes ----------------------------------------------------------------------
    // Sorts the document's tables by the column (nothing for "Order"); after an upper
    // sort the selected (and remembered) row is the one that shows the same record, and
    // the lower list is recomputed for the selected upper row.
    void sort(Side side, int column, bool ascending);
    // The same sort in two steps, so a large history is sorted off the GUI thread: the
    // answer (made on the GUI thread from copies of the tables the sort changes) sorts
    // them on any thread and answers the step that puts them in place, on the GUI
    // thread; that step changes nothing when the document or the view changed
    // meanwhile. Empty when the column sorts nothing.
    using SortWork = std::function<std::function<void()>()>;
    SortWork sortWork(Side side, int column, bool ascending);
    // An edited cell: RIGHT_CNT (by software) or USER_NAME (by PC) takes the text as
    // typed, through the field cleaner.
    bool setCell(Side side, int row, int column, const QString& text);
    // Every software row (hidden ones included): licensed := installed.
    void allLicensed();
    // Exchanges the remembered software row with its neighbour (all 13 values); the
    // remembered row moves along. False when nothing moved: no row remembered, the
    // first row up, the last down, a remembered row or neighbour that is no longer a
    // row of the table, or the by-PC view.
    bool move(bool up);
    // Deletes the records behind `rows` of a table: software rows (by-software upper),
    // users (by-PC upper) or installations (either lower table).
    bool deleteRows(Side side, const QList<int>& rows);
    // Sets the chosen user columns of every user row to "-". False (nothing changed)
    // for an empty mask.
    bool eraseUserColumns(int mask);

    // ---- adding -----------------------------------------------------------------------
    // A new PC from the user-input dialog's values; answers its row.
    int addUser(const QString& computerName, const QString& companyName, const QString& userName,
                const QString& pcType);
    // For each entry in order, a new software row with INSTALL_CNT `installCount` and a
    // history row per user ID in `userIds` (in that order). Answers how many software
    // rows were added.
    int addSoftware(const ChecklistRecords& entries, const QStringList& userIds, const QString& installCount);
    // Whether checklist entries dragged over `side` at `proposedRow` may land there:
    // onto the software table in the by-software view, onto the selected PC's software
    // in the by-PC view; never from the table itself, never past its last row.
    bool acceptsDrop(Side side, int proposedRow, bool fromSameTable) const;
    // The users (whole records) on whom the selected software has not been found: their
    // IDs do not occur as USER_ID in the lower list (integer values), in table order.
    QList<QStringList> candidateUsers() const;
    // Attaches the chosen users (by ID text, in user-table order) to the software whose
    // ID is `softwareId` with `exeFile`; INSTALL_CNT stays. Answers the rows added (none
    // when that software is gone).
    int attachUsers(const QString& softwareId, const QStringList& userIds, const QString& exeFile);
    // Takes in a per-PC result or another investigation result (new users, programs
    // matched or added, history re-linked, counts summed); the document's tables change
    // only when the whole merge succeeded.
    bool mergeHRF(FileHRF& hrf);
    bool mergeRST(FileRST& other);

private:
    friend class RstTableModel;
    void rebuildVisibleRows();
    void rebuildIdMap();
    void reload(Side side);
    void reloadBoth();
    // After a merge: when it took the file in, every list and lookup is made again.
    bool merged(bool ok);
    void rebuildLowerRows();
    // The first record of `table` equal to `record` (one not of kind "99" when
    // `visibleOnly`); -1 when there is none.
    static int32_t recordOf(const TableMulti& table, const QStringList& record, bool visibleOnly);
    // The upper row that shows `record`; -1 when none does.
    int rowOfRecord(int32_t record) const;
    // The history changed: its keys are made again when next needed.
    void historyChanged()
    {
        m_keysValid = false;
        ++m_changes;
    }
    // Rows appended at the end of the history: their keys are added.
    void historyAppended(qsizetype from);
    const HistoryKeys& keys();

    FileRST* m_rst = nullptr;
    View m_view = View::BySoftware;
    bool m_isFirst = false;
    QList<int32_t> m_showSW;
    QList<int32_t> m_lowerRows;
    QHash<int32_t, int32_t> m_idToRow;
    HistoryKeys m_keys;
    bool m_keysValid = false;
    // Counts the changes of the document's tables made here, so a sort made off the
    // GUI thread knows whether its copies are still the tables.
    quint64 m_changes = 0;
    int m_remembered = -1;
    int m_selected = -1;
    RstTableModel m_upper;
    RstTableModel m_lower;
};
