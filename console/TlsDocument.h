#pragma once
// A merged list as its form holds it: the file, the check state of each software row,
// the user row of each user ID and the history rows of each software ID. Opened and
// prepared off the GUI thread; used on the GUI thread afterwards.
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class FileRST;
class FileTLS;
class TableMulti;

class TlsDocument {
public:
    ~TlsDocument();
    TlsDocument(const TlsDocument&) = delete;
    TlsDocument& operator=(const TlsDocument&) = delete;

    // Reads the merged list at `path` and prepares it: software rows sorted by GUBUN
    // then COMPANY, users by ID then GROUP_NAME, the lookups built and every row given
    // its default tick. Null when the file cannot be read. Any thread.
    static std::unique_ptr<TlsDocument> open(const QString& path);
    // The same for a merged list already in memory (owned from now on).
    static std::unique_ptr<TlsDocument> prepare(std::unique_ptr<FileTLS> tls);

    FileTLS& tls() { return *m_tls; }
    TableMulti& swlist();
    TableMulti& userInfo();
    TableMulti& history();

    // ---- check states ----------------------------------------------------------------
    // The tick of each software row by its ID text; rows without an entry are unticked.
    const QHash<QString, bool>& selectedDic() const { return m_selected; }
    // The tick of software record `record`; nothing when it has no entry.
    std::optional<bool> tickOf(int record) const;
    bool isAllSelected() const { return m_allSelected; }
    // The investigator ticks or unticks a row.
    void setTick(int record, bool ticked);
    // A click on the header of the tick column: every row that has a state is ticked,
    // or unticked when all were selected; rows without a state keep none.
    void toggleAll();

    // ---- lookups ---------------------------------------------------------------------
    // The row of `userInfo` whose ID has the integer value of the history row's USER_ID;
    // -1 when there is none.
    int userRowOf(int historyRow) const;
    // The history rows, in table order, whose SW_ID has the integer value of `swId`.
    QList<int> historyRowsOf(const QString& swId) const;

    // ---- sorting ---------------------------------------------------------------------
    void sortSoftware(const QString& field, bool ascending);
    // By a user column (GROUP_NAME, USER_NAME, PC_NAME, PC_IP): the users are sorted and
    // the history regrouped in their order; by any other column the history is sorted.
    void sortPcList(const QString& field, bool ascending);

    // The same in two steps, so the sorting of a large history runs off the GUI thread:
    // `sortPcTables` (any thread) sorts copies of the two tables and builds their
    // lookups; `adoptPcOrder` puts them in place.
    struct PcOrder {
            std::shared_ptr<TableMulti> users, history;
        QHash<int32_t, int> userRowOfId;
        QHash<int32_t, QList<int>> historyOfSw;
    };
    static PcOrder sortPcTables(const TableMulti& users, const TableMulti& history, const QString& field,
                                bool ascending);
    void adoptPcOrder(PcOrder order);

    // The investigation result of the ticked rows (null when none is ticked).
    std::unique_ptr<FileRST> writeResult() const;

private:
    TlsDocument() = default;
    void applyDefaultTicks();
    static QHash<int32_t, int> userMap(const TableMulti& users);
    static QHash<int32_t, QList<int>> historyIndex(const TableMulti& history);

    std::unique_ptr<FileTLS> m_tls;
    QHash<QString, bool> m_selected;
    bool m_allSelected = true;
    QHash<int32_t, int> m_userRowOfId;
    QHash<int32_t, QList<int>> m_historyOfSw;
};
