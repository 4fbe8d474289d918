#pragma once
// The result table without widgets: the list of result records shown in the agent's
// main window, fifteen columns as the result window shows them, and the mailbox that
// brings the run thread's lists to the GUI thread, coalesced.
#include "agent/PXResultController.h"

#include <QAbstractTableModel>
#include <QList>

#include <mutex>
#include <optional>

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 15;

    explicit ResultTableModel(QObject* parent = nullptr);

    const QList<PXResultController>& records() const { return m_records; }
    // Replaces every row in one reset; the very list shown already changes nothing.
    void setRecords(QList<PXResultController> records);
    // Removes the records at these rows (any order, duplicates ignored).
    void removeRows(QList<int> rows);

    // The text of one cell: 0 row number "%03d" from 1, 1 row kind, 2 type ("상용",
    // "폰트" or "-"), 3 company, 4 product, 5 version, 6 serial number, 7 creation date
    // ("-" when none), 8 last-used date (empty when none), 9 executable, 10 path,
    // 11 extra, 12 licence mark, 13 web mark, 14 grade; anything else empty.
    static QString cellText(const PXResultController& record, int row, int column);
    static QString columnTitle(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PXResultController> m_records;
};

// Hands result lists from the run thread to the GUI thread. offer() keeps the list only
// when the GUI took the previous one and at least the interval has passed since then;
// otherwise it notes that a newer list exists, so the caller's list is copied at most
// about ten times a second. A list offered with `force` always replaces the slot.
class ResultMailbox {
public:
    // Milliseconds of a monotonic clock.
    explicit ResultMailbox(qint64 intervalMs = 100);

    enum class Offer {
        Kept,     // the list is in the slot; the GUI must be told
        KeptQuiet,// the list replaced one the GUI was already told about
        Skipped   // too soon: the GUI shows an older list for now
    };
    Offer offer(const QList<PXResultController>& list, qint64 nowMs, bool force = false);
    // GUI thread: the list waiting in the slot, if any.
    std::optional<QList<PXResultController>> take(qint64 nowMs);
    // Forgets the slot and the skipped state (a new run, or a list set on the GUI thread).
    void clear();
    // Whether a newer list than the one kept was skipped since the last take.
    bool skippedSinceTake() const;
    // Lists kept (copied) so far, for measurement.
    qint64 keptCount() const;

private:
    mutable std::mutex m_mutex;
    qint64 m_intervalMs;
    std::optional<QList<PXResultController>> m_slot;
    qint64 m_lastTakeMs = -1;
    bool m_skipped = false;
    qint64 m_kept = 0;
};
