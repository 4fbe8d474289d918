#pragma once
// A table model whose rows are a list the window owns through it. Sorting (a header
// click) reorders that list itself, because what is saved follows list order (IDs
// are given by position at save). Each column reads its text from a row, may give a
// raw value to sort by (read once per row per sort) or a comparator of its own, and
// may be editable or checkable. QtCore only, so it is tested headless.
//
// A long list can sort on a worker (setSortsOnWorker): the keys are read and the order
// found off the GUI thread, and the new order is handed over in one layout change. Rows
// appended meanwhile stay after the sorted ones; a list replaced or cut meanwhile, or a
// newer sort, drops the order found.
#include "platform/Worker.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace platform::ui {

// The value a column sorts by.
constexpr int kRawValueRole = Qt::UserRole + 1;

// Orders two raw values: numbers numerically, texts by UTF-16 code unit (case
// matters), anything else as QVariant orders it; unordered counts as equal.
bool rawValueLess(const QVariant& a, const QVariant& b);

// One column of a ListTableModel<Row>: a title, the text of a cell and, optionally,
// the value it sorts by. The other parts are set after construction.
template <typename Row>
struct TableColumn {
    TableColumn(QString title, std::function<QVariant(const Row&)> value,
                std::function<QVariant(const Row&)> raw = nullptr)
        : title(std::move(title)), value(std::move(value)), raw(std::move(raw))
    {
    }
    QString title;
    std::function<QVariant(const Row&)> value;             // what the cell shows
    std::function<QVariant(const Row&)> raw;               // sort value; default `value`
    std::function<bool(const Row&, const Row&)> less;      // replaces `raw` when set
    std::function<bool(Row&, const QVariant&)> setValue;   // editable when set
    std::function<bool(const Row&)> checked;               // checkable when set
    std::function<void(Row&, bool)> setChecked;
    Qt::Alignment alignment;
};

template <typename Row>
class ListTableModel : public QAbstractTableModel {
public:
    using Column = TableColumn<Row>;

    explicit ListTableModel(QList<Column> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns))
    {
    }

    // After an edit or a tick through the view (row, column).
    std::function<void(int, int)> onEdited;
    // After a sort has reordered the list (on a worker: once its order is handed over).
    std::function<void()> onSorted;

    // Sorts on a worker from now on. The columns' functions then run on that thread:
    // they must read nothing but the row (and the file system).
    void setSortsOnWorker(bool on)
    {
        if (on && !m_sorter)
            m_sorter = std::make_unique<platform::Worker>(this);
        m_sortsOnWorker = on;
    }
    // A sort on a worker has not handed its order over yet.
    bool isSorting() const { return m_sorter && m_sortPending; }

    const QList<Row>& rows() const { return m_rows; }
    const Row& rowAt(int row) const { return m_rows.at(row); }

    // Replaces the whole list in one reset.
    void setRows(QList<Row> rows)
    {
        ++m_listGeneration;
        m_sortPending = false;
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void appendRows(const QList<Row>& rows)
    {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows.append(rows);
        endInsertRows();
    }
    void appendRow(const Row& row) { appendRows(QList<Row>{row}); }
    // Removes the given rows (any order, duplicates ignored), highest first.
    void removeRowsAt(QList<int> rows)
    {
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        ++m_listGeneration;
        m_sortPending = false;
        for (int r : rows) {
            if (r < 0 || r >= m_rows.size())
                continue;
            beginRemoveRows({}, r, r);
            m_rows.removeAt(r);
            endRemoveRows();
        }
    }
    // Changes one row in place and refreshes it.
    void updateRow(int row, const std::function<void(Row&)>& change)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        change(m_rows[row]);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Column& c = m_columns[index.column()];
        const Row& row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return c.value ? c.value(row) : QVariant();
        case kRawValueRole:
            return c.raw ? c.raw(row) : (c.value ? c.value(row) : QVariant());
        case Qt::CheckStateRole:
            if (c.checked)
                return c.checked(row) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (c.alignment)
                return QVariant::fromValue(c.alignment);
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return false;
        const Column& c = m_columns[index.column()];
        Row& row = m_rows[index.row()];
        if (role == Qt::EditRole && c.setValue) {
            if (!c.setValue(row, value))
                return false;
        } else if (role == Qt::CheckStateRole && c.setChecked) {
            c.setChecked(row, value.toInt() == Qt::Checked);
        } else {
            return false;
        }
        emit dataChanged(index, index);
        if (onEdited)
            onEdited(index.row(), index.column());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Column& c = m_columns[index.column()];
        if (c.setValue)
            f |= Qt::ItemIsEditable;
        if (c.setChecked)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns[section].title;
        return {};
    }

    // Reorders the list itself (stable); a negative column leaves it as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override
    {
        if (column < 0 || column >= m_columns.size() || m_rows.size() < 2)
            return;
        if (!m_sortsOnWorker) {
            applyOrder(orderOf(m_rows, m_columns[column], order, nullptr));
            return;
        }
        // The worker reads a copy of the list (shared, not copied row by row) and the
        // column's functions; a newer sort supersedes this one.
        const QList<Row> rows = m_rows;
        const Column c = m_columns[column];
        const quint64 generation = ++m_listGeneration;
        m_sortPending = true;
        m_sorter->start([this, rows, c, order, generation](const platform::Worker::Run& run) {
            std::vector<int> perm = orderOf(rows, c, order, &run.stopFlag());
            if (run.stopRequested())
                return;
            run.post([this, perm = std::move(perm), generation] {
                // Replaced, cut or sorted again meanwhile: this order is stale.
                if (generation != m_listGeneration)
                    return;
                m_sortPending = false;
                applyOrder(perm);
            });
        });
    }

private:
    // The stable order of `rows` by `c`: each key read once; ties keep their order.
    static std::vector<int> orderOf(const QList<Row>& rows, const Column& c, Qt::SortOrder order,
                                    const std::atomic<bool>* stop)
    {
        std::vector<int> perm(size_t(rows.size()));
        std::iota(perm.begin(), perm.end(), 0);
        if (c.less) {
            std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? c.less(rows[a], rows[b]) : c.less(rows[b], rows[a]);
            });
            return perm;
        }
        std::vector<QVariant> keys;
        keys.reserve(perm.size());
        for (const Row& r : rows) {
            if (stop && stop->load(std::memory_order_relaxed))
                return {};
            keys.push_back(c.raw ? c.raw(r) : (c.value ? c.value(r) : QVariant()));
        }
        sortByKeys(perm, keys, order);
        return perm;
    }

    // Sorts `perm` by the keys: texts and integers compared directly, anything else
    // through rawValueLess.
    static void sortByKeys(std::vector<int>& perm, const std::vector<QVariant>& keys, Qt::SortOrder order)
    {
        const auto sortBy = [&](const auto& typed) {
            std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? typed[size_t(a)] < typed[size_t(b)] : typed[size_t(b)] < typed[size_t(a)];
            });
        };
        const bool allText = std::all_of(keys.begin(), keys.end(),
                                         [](const QVariant& k) { return k.typeId() == QMetaType::QString; });
        if (allText) {
            std::vector<QString> texts;
            texts.reserve(keys.size());
            for (const QVariant& k : keys)
                texts.push_back(k.toString());
            sortBy(texts);
            return;
        }
        const bool allInteger = std::all_of(keys.begin(), keys.end(), [](const QVariant& k) {
            return k.typeId() == QMetaType::LongLong || k.typeId() == QMetaType::Int;
        });
        if (allInteger) {
            std::vector<qint64> numbers;
            numbers.reserve(keys.size());
            for (const QVariant& k : keys)
                numbers.push_back(k.toLongLong());
            sortBy(numbers);
            return;
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? rawValueLess(keys[size_t(a)], keys[size_t(b)])
                                               : rawValueLess(keys[size_t(b)], keys[size_t(a)]);
        });
    }

    // Puts the first perm.size() rows in the order `perm` gives (row perm[i] becomes row
    // i); rows after them stay where they are.
    void applyOrder(const std::vector<int>& perm)
    {
        if (perm.empty() || qsizetype(perm.size()) > m_rows.size())
            return;
        ++m_listGeneration;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<Row> sorted;
        sorted.reserve(m_rows.size());
        std::vector<int> newRowOf(size_t(m_rows.size()));
        for (size_t i = 0; i < perm.size(); ++i) {
            sorted.append(std::move(m_rows[perm[i]]));
            newRowOf[size_t(perm[i])] = int(i);
        }
        for (qsizetype i = qsizetype(perm.size()); i < m_rows.size(); ++i) {
            sorted.append(std::move(m_rows[i]));
            newRowOf[size_t(i)] = int(i);
        }
        m_rows = std::move(sorted);
        // Selections and current rows follow their rows.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before)
            after.append(index(newRowOf[size_t(i.row())], i.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        if (onSorted)
            onSorted();
    }

    QList<Column> m_columns;
    QList<Row> m_rows;
    // Changes whenever the list is replaced, cut or reordered (not when rows are added
    // or changed in place): a worker's order is for the list of its generation.
    quint64 m_listGeneration = 0;
    bool m_sortsOnWorker = false;
    bool m_sortPending = false;
    std::unique_ptr<platform::Worker> m_sorter; // last: joined before the rows go
};

} // namespace platform::ui
