/*
 * Keeps text records under named fields: many in TableMulti, one in TableSingle, both used through
 * Table. TableMulti holds its records in a Store that copies of the table share until one of them
 * is edited through store(). Each record is a small Row that points either to a TAB-joined line in
 * a text chunk or, when its chunk is kListRow, to a slot in the Store's lists. makeRow and
 * makeLine build rows, listOf turns a line into a list for editing, and sorting and bulk removal
 * rebuild the row array in keepRecords. The record views hold row numbers and pass their work to
 * TableMulti.
 */
#include "data/Table.h"

#include "data/SortCompare.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr char16_t kTab = u'\t';

// QString::split with KeepEmptyParts, but the list is sized once: a record's list
// stays one small allocation instead of growing step by step.
QStringList splitLine(QStringView line, QStringView separator)
{
    // The loop below searches for a single character, so a separator of any other length takes
    // Qt's general split.
    if (separator.size() != 1)
        return line.toString().split(separator.toString(), Qt::KeepEmptyParts);
    const QChar sep = separator.front();
    QStringList values;
    // n separators bound n + 1 values: "a,,b" gives three with an empty one in the middle, and an
    // empty line gives one empty value.
    values.reserve(line.count(sep) + 1);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = line.indexOf(sep, from);
        if (at < 0) {
            values.append(line.mid(from).toString());
            return values;
        }
        values.append(line.mid(from, at - from).toString());
        from = at + 1;
    }
}

qsizetype countTabs(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype tabs = 0;
    for (qsizetype i = 0; i < n; ++i)
        tabs += p[i] == kTab;
    return tabs;
}

bool anyHoldsTab(const QStringList& values)
{
    return std::any_of(values.cbegin(), values.cend(), [](const QString& v) { return v.contains(QChar(kTab)); });
}

// Smallest and largest block for records added in code. A block grows with the table,
// so a table of a few records costs little and a big one few blocks.
constexpr qsizetype kFirstBlock = 256;
// Both bounds count UTF-16 units, not bytes.
constexpr qsizetype kLargestBlock = qsizetype(1) << 20;

} // namespace

// ---- Table --------------------------------------------------------------------

Table::~Table() = default;

QString Table::select(int32_t n, const QString& field) const
{
    const qint64 column = getFieldIndex(field);
    if (column == -1)
        return kOutOfBounds;
    const std::optional<QStringList> record = getAt(n);
    // Compared unsigned, so the one-record table's not-found value lands here too.
    if (!record || quint64(column) >= quint64(record->size()))
        return kOutOfBounds;
    return record->at(qsizetype(column));
}

QString Table::selectToStr(int32_t n) const
{
    const std::optional<QStringList> record = getAt(n);
    return record ? record->join(QLatin1Char('\t')) : QString();
}

// This and the plain bodies that follow answer for a table that holds nothing and accepts no
// change; a subclass replaces those it supports.
bool Table::remove(qint64)
{
    return false;
}

bool Table::setValue(int32_t, const QString&, const QString&)
{
    return false;
}

qint64 Table::getFieldIndex(const QString&) const
{
    return -1;
}

void Table::close() {}

void Table::initWithRecord(const QString&, const QString&) {}

std::size_t Table::getCount() const
{
    return 0;
}

qint64 Table::add(const QString&, const QString&)
{
    return -1;
}

qint64 Table::add(const QStringList&)
{
    return -1;
}

std::optional<QStringList> Table::getAt(int32_t) const
{
    return std::nullopt;
}

QStringList Table::getFields() const
{
    return {};
}

bool Table::replaceAtIndex(int32_t, const QString&)
{
    return false;
}

// ---- RecordValues and the live views --------------------------------------------

QStringList RecordValues::toStringList() const
{
    // Copies the texts, so the list stays valid after the storage behind the views has changed.
    QStringList out;
    out.reserve(m_values.size());
    for (const QStringView v : m_values)
        out.append(v.toString());
    return out;
}

QStringList ConstTableRecords::const_iterator::operator*() const
{
    // Going through at() means that an iterator outside the table yields an empty list instead of
    // reading a row that does not exist.
    return ConstTableRecords(*m_table).at(m_row);
}

qsizetype ConstTableRecords::size() const
{
    return m_table->size();
}

// A result for an index out of range cannot be told from a record without values; compare with
// size() where that matters.
QStringList ConstTableRecords::at(qsizetype i) const
{
    return i >= 0 && i < size() ? m_table->recordAt(i) : QStringList();
}

QStringList ConstTableRecords::value(qsizetype i) const
{
    return at(i);
}

QList<QStringList> ConstTableRecords::toList() const
{
    QList<QStringList> out;
    const qsizetype n = size();
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(m_table->recordAt(i));
    return out;
}

bool operator==(const ConstTableRecords& a, const QList<QStringList>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < b.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

bool operator==(const ConstTableRecords& a, const ConstTableRecords& b)
{
    return a == b.toList();
}

// The reference keeps a row number, not a record: after an insert, a removal or a sort it stands
// for whatever record is then at i.
TableRecordRef TableRecords::operator[](qsizetype i)
{
    return TableRecordRef(table(), i);
}

// Does not compare the number of values with the table's fields, as TableMulti::add does, so
// records of uneven length can enter here.
void TableRecords::append(const QStringList& record)
{
    TableMulti& t = table();
    const TableMulti::Row row = t.makeRow(record);
    t.store().rows.push_back(row);
}

void TableRecords::append(const QList<QStringList>& records)
{
    table().addArrayItems(records);
}

void TableRecords::insert(qsizetype i, const QStringList& record)
{
    table().insertRecordAt(i, record);
}

void TableRecords::removeAt(qsizetype i)
{
    table().removeAt(i);
}

void TableRecords::clear()
{
    table().removeAll();
}

void TableRecords::reserve(qsizetype n)
{
    table().reserveRecords(n);
}

void TableRecords::swapItemsAt(qsizetype i, qsizetype j)
{
    TableMulti& t = table();
    if (i < 0 || j < 0 || i >= t.size() || j >= t.size())
        return;
    // Only the row descriptors change places; the text and the lists stay where they are.
    std::swap(t.store().rows[std::size_t(i)], t.store().rows[std::size_t(j)]);
}

qsizetype TableRecords::removeIf(const std::function<bool(const QStringList&)>& predicate)
{
    // The predicate gets a full list built for each row. Where views are enough,
    // TableMulti::removeRecordsIf with the row number avoids those copies.
    TableMulti& t = table();
    return t.removeRecordsIf([&](qsizetype row) { return predicate(t.recordAt(row)); });
}

TableRecords& TableRecords::operator=(const QList<QStringList>& records)
{
    table().setM_arrData(records);
    return *this;
}

TableValueRef::operator QString() const
{
    if (m_row < 0 || m_row >= m_table->size())
        return QString();
    return m_table->valueView(m_row, m_column).toString();
}

TableValueRef& TableValueRef::operator=(const QString& value)
{
    // A bad row is dropped here and a bad column in setValueAt, so an assignment can have no
    // effect and give no sign of it.
    if (m_row >= 0 && m_row < m_table->size())
        m_table->setValueAt(m_row, m_column, value);
    return *this;
}

qsizetype TableRecordRef::size() const
{
    return m_row >= 0 && m_row < m_table->size() ? m_table->valueCount(m_row) : 0;
}

QString TableRecordRef::at(qsizetype column) const
{
    return value(column);
}

QString TableRecordRef::value(qsizetype column, const QString& missing) const
{
    if (m_row < 0 || m_row >= m_table->size() || column < 0 || column >= m_table->valueCount(m_row))
        return missing;
    return m_table->valueView(m_row, column).toString();
}

QStringList TableRecordRef::toStringList() const
{
    return m_row >= 0 && m_row < m_table->size() ? m_table->recordAt(m_row) : QStringList();
}

TableRecordRef& TableRecordRef::operator=(const QStringList& record)
{
    if (m_row >= 0 && m_row < m_table->size())
        m_table->setRecord(m_row, record);
    return *this;
}

// ---- TableMulti: storage ----------------------------------------------------------

TableMulti::RowArray::RowArray(const RowArray& other)
{
    reserve(other.m_size);
    // The test keeps memcpy away from a null pointer when the other array has never allocated.
    if (other.m_size > 0)
        std::memcpy(m_data, other.m_data, other.m_size * sizeof(Row));
    m_size = other.m_size;
}

TableMulti::RowArray& TableMulti::RowArray::operator=(const RowArray& other)
{
    if (this != &other) {
        // The copy is made first and then moved in, so a failed allocation leaves this array as it
        // was.
        RowArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TableMulti::RowArray::reserve(std::size_t n)
{
    static_assert(std::is_trivially_copyable_v<Row>, "rows are moved as bytes");
    if (n <= m_capacity)
        return;
    // On failure realloc leaves the old block valid, so m_data is replaced only after the check.
    // The capacity becomes exactly n, without room to spare.
    void* grown = std::realloc(m_data, n * sizeof(Row));
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<Row*>(grown);
    m_capacity = n;
}

void TableMulti::RowArray::insert(Row* at, const Row& row)
{
    // The index is taken before push_back, which may move the storage and leave the pointer
    // dangling.
    const std::size_t i = std::size_t(at - m_data);
    push_back(row);
    // push_back has only made room; its copy at the end is overwritten. Inserting at 1 into three
    // rows makes m_size 4, and 4 - 1 - 1 = 2 rows move up by one.
    std::memmove(m_data + i + 1, m_data + i, (m_size - 1 - i) * sizeof(Row));
    m_data[i] = row;
}

void TableMulti::RowArray::erase(Row* at)
{
    const std::size_t i = std::size_t(at - m_data);
    std::memmove(m_data + i, m_data + i + 1, (m_size - 1 - i) * sizeof(Row));
    --m_size;
}

TableMulti::TableMulti() : d(new Store) {}

TableMulti::~TableMulti() = default;

TableMulti::TableMulti(const TableMulti& other) = default;

TableMulti& TableMulti::operator=(const TableMulti& other) = default;

// Gives this table a Store of its own if it is shared, so edits stay out of its copies. Reading
// through d never detaches, so any code that edits in place must come through here. Later calls
// return the same Store as long as no new copy shares it.
TableMulti::Store& TableMulti::store()
{
    d.detach();
    return *d;
}

// Stores a list and returns its slot number, reusing a released slot first. The record is taken by
// value, so a caller may pass an element of lists even though push_back can move them all.
qsizetype TableMulti::newListSlot(QStringList record)
{
    Store& s = store();
    if (!s.freeLists.empty()) {
        const qsizetype slot = s.freeLists.back();
        s.freeLists.pop_back();
        s.lists[std::size_t(slot)] = std::move(record);
        return slot;
    }
    s.lists.push_back(std::move(record));
    return qsizetype(s.lists.size()) - 1;
}

// Reserves n units in the tail chunk, fills in the row and returns the place to write to. The row
// is not in the table yet, and the caller must write all n units.
char16_t* TableMulti::claimLine(qsizetype n, Row& row)
{
    Store& s = store();
    qsizetype at = -1;
    if (s.tail != kListRow)
        at = s.chunks[s.tail]->claim(n);
    // When the tail has no room, a new chunk becomes the tail and what was left in the old one
    // stays unused.
    if (at < 0) {
        // The size doubles within the bounds but always holds the line: after a block of 256, a
        // line of 300 gets max(300, 512) = 512. After an outsized block of 3,000,000 the next one
        // is back at 1,048,576 unless its line needs more.
        const qsizetype block = std::max(n, std::clamp(2 * s.tailCapacity, kFirstBlock, kLargestBlock));
        s.chunks.push_back(std::make_shared<TextChunk>(block));
        s.tail = uint32_t(s.chunks.size() - 1);
        s.tailCapacity = block;
        at = s.chunks.back()->claim(n);
    }
    row = Row{at, uint32_t(n), s.tail};
    return s.chunks[s.tail]->data.get() + at;
}

TableMulti::Row TableMulti::makeLine(QStringView line)
{
    const qsizetype n = line.size();
    // A row keeps its length in 32 bits, so a longer line is split and stored as a list.
    if (n >= qsizetype(std::numeric_limits<uint32_t>::max()))
        return Row{newListSlot(splitLine(line, u"\t")), 0, kListRow};
    Row row;
    char16_t* out = claimLine(n, row);
    if (n > 0)
        std::memcpy(out, line.utf16(), std::size_t(n) * sizeof(char16_t));
    return row;
}

// Builds a row for the record without adding it to the table. An empty record needs a list because
// an empty line would read back as one empty value.
TableMulti::Row TableMulti::makeRow(const QStringList& record)
{
    // No value at all, or a value holding a TAB, cannot be one line of values.
    if (record.isEmpty() || anyHoldsTab(record))
        return Row{newListSlot(record), 0, kListRow};
    if (record.size() == 1)
        return makeLine(record.front());
    // One TAB between each two values plus the values themselves: "ab" and "c" need 1 + 2 + 1 = 4
    // units.
    qsizetype length = record.size() - 1;
    for (const QString& v : record)
        length += v.size();
    QString line;
    line.reserve(length);
    for (qsizetype i = 0; i < record.size(); ++i) {
        if (i > 0)
            line += QChar(kTab);
        line += record.at(i);
    }
    return makeLine(line);
}

// Empties a list row's slot and offers it for reuse. Call it once per row, when no row in the
// table will use the slot any more, or two records would end up sharing one list. A line's text
// stays in its chunk, which other rows may still use.
void TableMulti::releaseRow(const Row& row)
{
    if (row.chunk != kListRow)
        return;
    Store& s = store();
    s.lists[std::size_t(row.offset)] = QStringList();
    s.freeLists.push_back(row.offset);
}

// This can replace the Store, so a Store reference taken earlier must not be used after the call.
void TableMulti::resetIfEmpty()
{
    if (!d->rows.empty())
        return;
    // Nothing refers to the text any more: let it go.
    d = new Store;
}

// The row must be in range: this and the other row readers below index the array without a check.
QStringList TableMulti::recordAt(qsizetype row) const
{
    const Row& r = d->rows[std::size_t(row)];
    if (r.chunk == kListRow)
        return d->lists[std::size_t(r.offset)];
    return splitLine(lineOf(r), u"\t");
}

// Returns the record as an editable list, first turning a line into a list row. The line's old
// text stays in its chunk unused. The reference holds only until the lists grow or the Store is
// replaced.
QStringList& TableMulti::listOf(qsizetype row)
{
    Store& s = store();
    Row& r = s.rows[std::size_t(row)];
    if (r.chunk != kListRow) {
        QStringList values = splitLine(lineOf(r), u"\t");
        const qsizetype slot = newListSlot(std::move(values));
        Row& again = store().rows[std::size_t(row)];
        again = Row{slot, 0, kListRow};
        return store().lists[std::size_t(slot)];
    }
    return s.lists[std::size_t(r.offset)];
}

void TableMulti::setRecord(qsizetype row, const QStringList& record)
{
    // The old row is copied because its place is overwritten, and released last: the new record
    // cannot take its slot, and if building it throws, the old record is still in place.
    const Row old = d->rows[std::size_t(row)];
    const Row made = makeRow(record);
    store().rows[std::size_t(row)] = made;
    releaseRow(old);
}

qsizetype TableMulti::valueCount(qsizetype row) const
{
    const Row& r = d->rows[std::size_t(row)];
    if (r.chunk == kListRow)
        return d->lists[std::size_t(r.offset)].size();
    return countTabs(lineOf(r)) + 1;
}

// Returns a view into the Store, valid only while that text or list is unchanged; a column past
// the record's end gives missing. For column 1 of "a", "bb", "c" the first TAB is at 1, so from is
// 2, the next TAB is at 4, and two units are returned.
QStringView TableMulti::valueView(qsizetype row, qsizetype column, QStringView missing) const
{
    if (column < 0)
        return missing;
    const Row& r = d->rows[std::size_t(row)];
    if (r.chunk == kListRow) {
        const QStringList& list = d->lists[std::size_t(r.offset)];
        return column < list.size() ? QStringView(list.at(column)) : missing;
    }
    const QStringView line = lineOf(r);
    qsizetype from = 0;
    for (qsizetype c = 0; c < column; ++c) {
        const qsizetype tab = line.indexOf(QChar(kTab), from);
        if (tab < 0)
            return missing;
        from = tab + 1;
    }
    const qsizetype end = line.indexOf(QChar(kTab), from);
    return line.mid(from, (end < 0 ? line.size() : end) - from);
}

void TableMulti::values(qsizetype row, RecordValues& out) const
{
    // The same RecordValues can be passed for row after row; each call replaces its views, which
    // point into the Store and do not outlive a change there.
    out.m_values.clear();
    const Row& r = d->rows[std::size_t(row)];
    if (r.chunk == kListRow) {
        for (const QString& v : d->lists[std::size_t(r.offset)])
            out.m_values.append(QStringView(v));
        return;
    }
    const QStringView line = lineOf(r);
    qsizetype from = 0;
    for (;;) {
        const qsizetype tab = line.indexOf(QChar(kTab), from);
        if (tab < 0) {
            out.m_values.append(line.mid(from));
            return;
        }
        out.m_values.append(line.mid(from, tab - from));
        from = tab + 1;
    }
}

// Fills out with views of at most count leading values and returns how many there were. It stops
// at the last value wanted, so leading columns are read without scanning the whole line.
qsizetype TableMulti::firstValues(qsizetype row, QStringView* out, qsizetype count) const
{
    const Row& r = d->rows[std::size_t(row)];
    if (r.chunk == kListRow) {
        const QStringList& list = d->lists[std::size_t(r.offset)];
        const qsizetype n = std::min(count, list.size());
        for (qsizetype i = 0; i < n; ++i)
            out[i] = list.at(i);
        return n;
    }
    const char16_t* p = d->chunks[r.chunk]->data.get() + r.offset;
    const char16_t* const end = p + r.length;
    qsizetype found = 0;
    const char16_t* from = p;
    for (const char16_t* c = p; found < count; ++c) {
        // The end of the line closes a value just as a TAB does, so a line that ends in a TAB
        // still yields its last, empty value. The break comes before c could step past the end.
        if (c == end || *c == kTab) {
            out[found++] = QStringView(from, c - from);
            if (c == end)
                break;
            from = c + 1;
        }
    }
    return found;
}

std::optional<QStringView> TableMulti::lineView(qsizetype row) const
{
    const Row& r = d->rows[std::size_t(row)];
    // A list record has no joined text to point at, so callers need another way to read it, such
    // as values().
    if (r.chunk == kListRow)
        return std::nullopt;
    return lineOf(r);
}

bool TableMulti::setValueAt(qsizetype row, qsizetype column, const QString& value)
{
    if (row < 0 || row >= size() || column < 0 || column >= valueCount(row))
        return false;
    // Writing what is there already changes nothing, and keeps the record compact.
    if (valueView(row, column) == QStringView(value))
        return true;
    // The record becomes a list here, so the new value may hold a TAB without being split into two
    // columns.
    listOf(row)[column] = value;
    return true;
}

qsizetype TableMulti::appendJoined(std::span<const QStringView> values)
{
    // Separators count as TABs, and so do TABs inside the values: "a" and "b\tc" start with length
    // 1 and tabs 1 and end with 5 and 2, which is three columns.
    qsizetype length = qsizetype(values.size()) - 1;
    qsizetype tabs = length;
    for (const QStringView v : values) {
        length += v.size();
        tabs += countTabs(v);
    }
    // Without values tabs is -1, and tabs + 1 would match a table without fields, so the empty
    // case has its own test. Nothing has been claimed yet when a record is refused.
    if (values.empty() || tabs + 1 != m_fields.size() || length >= qsizetype(std::numeric_limits<uint32_t>::max()))
        return -1;
    // Written straight into the table's block.
    Row row;
    char16_t* out = claimLine(length, row);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            *out++ = kTab;
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!values[i].isEmpty())
            std::memcpy(out, values[i].utf16(), std::size_t(values[i].size()) * sizeof(char16_t));
        out += values[i].size();
    }
    store().rows.push_back(row);
    return size() - 1;
}

// Adds a line that already lies in a chunk without copying it; the table shares ownership of the
// chunk. offset and length count UTF-16 units, and a negative tabs asks for a count here. A count
// passed in must be the line's real one, since readers split at the TABs they find.
qsizetype TableMulti::appendLine(const TextChunkPtr& chunk, qsizetype offset, qsizetype length, qsizetype tabs)
{
    if (tabs < 0)
        tabs = countTabs(QStringView(chunk->data.get() + offset, length));
    if (tabs + 1 != m_fields.size() || length >= qsizetype(std::numeric_limits<uint32_t>::max()))
        return -1;
    Store& s = store();
    // Lines added in a row from one chunk share a single entry, so the chunk list does not grow
    // with each record.
    if (s.chunks.empty() || s.chunks.back() != chunk)
        s.chunks.push_back(chunk);
    s.rows.push_back(Row{offset, uint32_t(length), uint32_t(s.chunks.size() - 1)});
    return size() - 1;
}

qsizetype TableMulti::removeRecordsIf(const std::function<bool(qsizetype row)>& predicate)
{
    const qsizetype n = size();
    // The predicate sees every row before anything moves, so the numbers it gets are those of the
    // unchanged table.
    std::vector<qsizetype> keep;
    keep.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        if (!predicate(i))
            keep.push_back(i);
    const qsizetype removed = n - qsizetype(keep.size());
    // With nothing to remove the table is left alone, and a shared Store stays shared.
    if (removed > 0)
        keepRecords(keep);
    return removed;
}

// Rebuilds the table from old row numbers, which may be reordered, left out or repeated; numbers
// out of range are skipped. With three records, order {2, 0} leaves the old third and first, and
// the old second is released.
void TableMulti::keepRecords(const std::vector<qsizetype>& order)
{
    Store& s = store();
    const std::size_t n = s.rows.size();
    std::vector<char> taken(n, 0);
    RowArray rows;
    rows.reserve(order.size());
    for (const qsizetype i : order) {
        if (i < 0 || std::size_t(i) >= n)
            continue;
        Row r = s.rows[std::size_t(i)];
        // A list record listed twice gets a list of its own, so editing one leaves the other.
        if (taken[std::size_t(i)] && r.chunk == kListRow)
            r = Row{newListSlot(store().lists[std::size_t(r.offset)]), 0, kListRow};
        taken[std::size_t(i)] = 1;
        rows.push_back(r);
    }
    Store& again = store();
    // Only rows that order never named give up their lists; the others are still used by the new
    // array.
    for (std::size_t i = 0; i < n; ++i)
        if (!taken[i])
            releaseRow(again.rows[i]);
    store().rows = std::move(rows);
    resetIfEmpty();
}

void TableMulti::insertRecordAt(qsizetype row, const QStringList& record)
{
    const Row made = makeRow(record);
    Store& s = store();
    // A position outside the table is pulled to the nearest end: -1 inserts at the front, and 10
    // in a table of three appends.
    const std::size_t at = std::size_t(std::clamp<qsizetype>(row, 0, qsizetype(s.rows.size())));
    s.rows.insert(s.rows.begin() + at, made);
}

void TableMulti::reserveRecords(qsizetype n)
{
    if (n > 0)
        store().rows.reserve(std::size_t(n));
}

// ---- TableMulti: the operations ---------------------------------------------------

void TableMulti::setM_arrData(const QList<QStringList>& records)
{
    // Drops the old records but keeps the fields. The new ones are not checked against them.
    d = new Store;
    addArrayItems(records);
}

QString TableMulti::select(int32_t n, const QString& field) const
{
    const qsizetype column = m_fields.indexOf(field);
    if (column < 0 || n < 0 || n >= size())
        return kOutOfBounds;
    // The fallback view points at kOutOfBounds itself, so the next line recognises a missing value
    // by its address. A stored value with the same text has another address and is returned as
    // data.
    const QStringView value = valueView(n, column, QStringView(kOutOfBounds));
    return value.data() == kOutOfBounds.constData() ? kOutOfBounds : value.toString();
}

QString TableMulti::selectToStr(int32_t n) const
{
    if (n < 0 || n >= size())
        return QString();
    const Row& r = d->rows[std::size_t(n)];
    if (r.chunk == kListRow)
        return d->lists[std::size_t(r.offset)].join(QLatin1Char('\t'));
    // The line is already joined by TABs, so it is copied whole without being split.
    return lineOf(r).toString();
}

bool TableMulti::remove(qint64 n)
{
    return removeAt(n);
}

bool TableMulti::setValue(int32_t n, const QString& field, const QString& value)
{
    if (n < 0 || n >= size())
        return false;
    // A record put in unchecked may be short; never write past its end.
    return setValueAt(n, m_fields.indexOf(field), value);
}

qint64 TableMulti::getFieldIndex(const QString& field) const
{
    // An unknown field gives -1, which setValueAt and the sorts treat as no column.
    return m_fields.indexOf(field);
}

void TableMulti::close()
{
    m_fields.clear();
    removeAll();
}

void TableMulti::initWithRecord(const QString& line, const QString& separator)
{
    // Sets only the field names; records already in the table stay as they are, even if their
    // length no longer fits.
    m_fields = splitLine(line, separator);
}

std::size_t TableMulti::getCount() const
{
    return std::size_t(size());
}

qint64 TableMulti::add(const QString& line, const QString& separator)
{
    // With a TAB as separator the line is already in stored form, so counting its TABs is enough
    // and no list is built.
    if (separator.size() == 1 && separator.front() == QChar(kTab)) {
        if (countTabs(line) + 1 != m_fields.size())
            return -1;
        const Row made = makeLine(line);
        store().rows.push_back(made);
        return size() - 1;
    }
    // Values split at another separator may hold TABs; makeRow then keeps the record as a list.
    const QStringList record = splitLine(line, separator);
    if (record.size() != m_fields.size())
        return -1;
    const Row made = makeRow(record);
    store().rows.push_back(made);
    return size() - 1;
}

// Returns 0 on success, not the index of the new record as the line form does.
qint64 TableMulti::add(const QStringList& record)
{
    if (record.size() != m_fields.size()) {
        qCWarning(lcData).noquote() << QStringLiteral("ERROR : ");
        return -1;
    }
    const Row made = makeRow(record);
    store().rows.push_back(made);
    return 0;
}

std::optional<QStringList> TableMulti::getAt(int32_t n) const
{
    if (n < 0 || n >= size())
        return std::nullopt;
    return recordAt(n);
}

QStringList TableMulti::getFields() const
{
    return m_fields;
}

// The line is read as TAB-separated, and its number of values is not compared with the fields.
bool TableMulti::replaceAtIndex(int32_t n, const QString& line)
{
    if (n < 0 || n >= size())
        return false;
    const Row old = d->rows[std::size_t(n)];
    const Row made = makeLine(line);
    store().rows[std::size_t(n)] = made;
    releaseRow(old);
    return true;
}

void TableMulti::addArrayItems(const QList<QStringList>& records)
{
    store().rows.reserve(d->rows.size() + std::size_t(records.size()));
    for (const QStringList& record : records) {
        const Row made = makeRow(record);
        store().rows.push_back(made);
    }
}

void TableMulti::addArrayItems(const TableMulti& other)
{
    const QExplicitlySharedDataPointer<Store> from = other.d; // stays as it is, even when other is this
    if (from->rows.empty())
        return;
    Store& s = store();
    // The other table's chunks go behind the existing ones, so its chunk numbers move up by base:
    // with two chunks here, its chunk 1 becomes 3. Line text is shared, not copied.
    const uint32_t base = uint32_t(s.chunks.size());
    s.chunks.insert(s.chunks.end(), from->chunks.begin(), from->chunks.end());
    s.rows.reserve(s.rows.size() + from->rows.size());
    for (const Row& r : from->rows) {
        // A list record needs a slot of its own here, since slot numbers mean nothing in another
        // Store.
        if (r.chunk == kListRow)
            store().rows.push_back(Row{newListSlot(from->lists[std::size_t(r.offset)]), 0, kListRow});
        else
            store().rows.push_back(Row{r.offset, r.length, base + r.chunk});
    }
}

bool TableMulti::removeAt(qint64 n)
{
    if (n < 0 || n >= size())
        return false;
    Store& s = store();
    // Copied before erase moves the next row into its place; otherwise the wrong record would be
    // released.
    const Row old = s.rows[std::size_t(n)];
    s.rows.erase(s.rows.begin() + n);
    releaseRow(old);
    resetIfEmpty();
    return true;
}

bool TableMulti::removeAll()
{
    // A new Store, not a cleared one: copies of the table that share the old one keep their
    // records.
    d = new Store;
    return true;
}

bool TableMulti::swapNum1(int32_t n1, int32_t n2)
{
    const qsizetype count = size();
    // Swapping a record with itself counts as a refusal and returns false.
    if (n1 < 0 || n2 < 0 || n1 >= count || n2 >= count || n1 == n2)
        return false;
    Store& s = store();
    std::swap(s.rows[std::size_t(n1)], s.rows[std::size_t(n2)]);
    return true;
}

bool TableMulti::sortByKey(int, bool)
{
    return true;
}

void TableMulti::sortByFieldName(const QString& name, const QString& subName, bool ascending)
{
    const qsizetype first = m_fields.indexOf(name);
    const qsizetype second = m_fields.indexOf(subName);
    // If either field is unknown nothing is sorted, not even by the first. Null names are refused
    // separately because Qt finds a null string equal to an empty field name.
    if (name.isNull() || subName.isNull() || first < 0 || second < 0)
        return;
    sortByColumns(first, second, ascending);
}

void TableMulti::sortByFieldName(const QString& name, bool ascending)
{
    const qsizetype column = m_fields.indexOf(name);
    if (name.isNull() || column < 0)
        return;
    sortByColumns(column, -1, ascending);
}

namespace {

// The value of a key made of decimal digits only (at most 18 of them), else -1: two
// such keys order by their values exactly as compareSortValues orders their texts, so
// ID columns are compared as integers read once instead of as text every time.
qint64 digitsValue(QStringView v) noexcept
{
    // Eighteen nines still fit in 64 bits, while nineteen digits might not. An empty key must not
    // become 0, or it would tie with "0" instead of coming before it.
    if (v.isEmpty() || v.size() > 18)
        return -1;
    qint64 n = 0;
    for (const QChar c : v) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return -1;
        n = n * 10 + (u - u'0');
    }
    return n;
}

std::weak_ordering compareKey(QStringView a, qint64 na, QStringView b, qint64 nb) noexcept
{
    // Numbers are used only when both keys have one; a mixed pair is compared as text.
    if (na >= 0 && nb >= 0)
        return na < nb ? std::weak_ordering::less : na > nb ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    return compareSortValues(a, b);
}

} // namespace

void TableMulti::sortByColumns(qsizetype first, qsizetype second, bool ascending)
{
    // The keys are read once per record, not once per comparison.
    struct Key {
        QStringView a, b;
        qint64 na, nb;
        qsizetype row;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(size()));
    for (qsizetype i = 0; i < size(); ++i) {
        // The views point into the Store, so nothing may change the table until the sort is done;
        // keepRecords then needs only the row numbers.
        const QStringView a = valueView(i, first);
        const QStringView b = second >= 0 ? valueView(i, second) : QStringView();
        keys.push_back({a, b, digitsValue(a), second >= 0 ? digitsValue(b) : -1, i});
    }
    // Being stable, the sort leaves records with equal keys in the order they had.
    std::stable_sort(keys.begin(), keys.end(), [ascending, second](const Key& l, const Key& r) {
        std::weak_ordering order = compareKey(l.a, l.na, r.a, r.na);
        if (order == 0 && second >= 0)
            order = compareKey(l.b, l.nb, r.b, r.nb);
        // Descending reverses both keys but not ties; sorting upwards and turning the result round
        // would reverse those too.
        return ascending ? order < 0 : order > 0;
    });
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.row);
    keepRecords(order);
}

std::unique_ptr<TableMulti> TableMulti::copyWithZone() const
{
    // Cheap at first: the copy shares the Store until one of the two is edited.
    return std::make_unique<TableMulti>(*this);
}

// ---- TableSingle --------------------------------------------------------------

bool TableSingle::remove(qint64 n)
{
    // n counts the values of the one record, not records; the values after it move down one
    // column.
    if (n < 0 || n >= m_record.size())
        return false;
    m_record.removeAt(qsizetype(n));
    return true;
}

qint64 TableSingle::getFieldIndex(const QString& field) const
{
    const qsizetype column = m_fields.indexOf(field);
    return column < 0 ? kNotFound : column;
}

void TableSingle::close()
{
    m_fields.clear();
    m_record.clear();
}

void TableSingle::initWithRecord(const QString& line, const QString& separator)
{
    m_fields = splitLine(line, separator);
}

std::size_t TableSingle::getCount() const
{
    // A record without values counts as no record, so adding to a table that has no fields leaves
    // the count at 0.
    return m_record.isEmpty() ? 0 : 1;
}

// Gives the record exactly one value per field: with three fields, a lone "a" becomes "a", "-",
// "-", and a fourth value is cut off.
void TableSingle::fit()
{
    const qsizetype columns = m_fields.size();
    if (m_record.size() > columns)
        m_record.resize(columns);
    while (m_record.size() < columns)
        m_record.append(QStringLiteral("-"));
}

qint64 TableSingle::add(const QString& line, const QString& separator)
{
    // Replaces the record held so far; a wrong number of values is never refused, because fit()
    // evens it out.
    m_record = splitLine(line, separator);
    fit();
    return 0;
}

qint64 TableSingle::add(const QStringList& record)
{
    m_record = record;
    fit();
    return 0;
}

std::optional<QStringList> TableSingle::getAt(int32_t) const
{
    // The index is ignored, so any n reads the one record, and an empty list comes back when there
    // is none.
    return m_record;
}

QStringList TableSingle::getFields() const
{
    return m_fields;
}
