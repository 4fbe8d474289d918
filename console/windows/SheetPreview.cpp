/*
 * Stores a report's parts, maps page numbers to parts and draws sheets on a background thread.
 * PartStore writes the text to a temporary file, or keeps it in memory when writing fails.
 * SheetIndex holds a sheet count or estimate per part in a tree of partial sums, so finding a page
 * and changing a count both take few steps. SheetRenderer's thread serves the sheet asked for
 * first, then draws ahead, then counts parts; counting starts only after the first request that
 * follows setPage. Its results are posted to the context object's thread with a generation number
 * that tells one page's results from another's.
 */
#include "console/windows/SheetPreview.h"

#include "console/windows/ReportRendering.h"
#include "platform/NoFollowFile.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace reportview {

namespace {

// The parts file: this user's alone and without a name from the start, so the report's
// text is open to no one else and a crash leaves none of it behind.
int openPartFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
#ifdef O_TMPFILE
    // Fails where the file system has no unnamed files, and the named way below is tried. A
    // negative result from the function means that neither worked.
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    // No unnamed files here: a named one (mkostemp gives 0600), unlinked at once.
    QByteArray name = folder + "/parts-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

// Reads exactly `bytes` bytes from byte offset `at`. pread may return fewer than asked, so it
// loops; an interrupted call is repeated, and reaching the end of the file early counts as
// failure.
bool readAll(int fd, char* data, qint64 bytes, qint64 at)
{
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, data, size_t(bytes), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        bytes -= n;
        at += n;
    }
    return true;
}

} // namespace

PartStore::PartStore() : m_fd(openPartFile()) {}

// The task captures the descriptor's number alone, so it never touches the store, which is gone by
// the time it runs.
PartStore::~PartStore()
{
    // The file is as long as the page: closing its last descriptor frees every block of
    // it, a matter of tenths of a second for a large page, so that is done on a pool
    // thread, never on the thread that let the page go.
    if (m_fd >= 0)
        QThreadPool::globalInstance()->start([fd = m_fd] { ::close(fd); });
}

void PartStore::setHeadLength(qsizetype length)
{
    std::lock_guard lock(m_mutex);
    m_head = length;
}

qsizetype PartStore::headLength() const
{
    std::lock_guard lock(m_mutex);
    return m_head;
}

void PartStore::append(QStringView part)
{
    std::lock_guard lock(m_mutex);
    // Positions count UTF-16 units, two bytes each: with m_end at 1000, a part of 300 units is
    // written as 600 bytes at offset 2000 and m_end becomes 1300. m_end moves only after a
    // complete write.
    Entry entry{m_end, part.size()};
    const qint64 bytes = qint64(part.size()) * 2;
    if (m_fileUsable && platform::writeFully(m_fd, reinterpret_cast<const char*>(part.utf16()), bytes, m_end * 2) == 0) {
        m_end += part.size();
    } else {
        // No room on disk: this part stays in memory.
        m_fileUsable = m_fileUsable && ::ftruncate(m_fd, off_t(m_end * 2)) == 0;
        // A negative position marks a part in memory: index 0 becomes -1, index 1 becomes -2.
        // part() reverses it with the same formula.
        entry.at = -1 - m_memory.size();
        m_memory.append(part.toString());
    }
    m_entries.append(entry);
}

qsizetype PartStore::count() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// An index out of range and a failed read both give an empty string.
QString PartStore::part(qsizetype index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= m_entries.size())
        return {};
    const Entry entry = m_entries.at(index);
    if (entry.at < 0)
        return m_memory.at(-1 - entry.at);
    QString text(entry.length, Qt::Uninitialized);
    if (!readAll(m_fd, reinterpret_cast<char*>(text.data()), qint64(entry.length) * 2, entry.at * 2))
        return {};
    return text;
}

qsizetype PartStore::length(qsizetype index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).length : 0;
}

qsizetype PartStore::partsInMemory() const
{
    std::lock_guard lock(m_mutex);
    return m_memory.size();
}

// Counts UTF-16 units in the file; parts kept in memory are not included.
qint64 PartStore::charactersWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}

namespace {

// The lowest set bit, 4 for 12 (binary 1100). Node i of the tree holds the sum of that many parts,
// ending with part i - 1.
inline int lowBit(int i)
{
    return i & -i;
}

} // namespace

void SheetIndex::reset(const QList<qsizetype>& partLengths, bool open)
{
    m_lengths.clear();
    m_sheets.clear();
    m_final.clear();
    m_estimates.clear();
    m_value.clear();
    // Node 0 is a placeholder: nodes count from 1, so part p sits at node p + 1.
    m_tree = {0};
    m_total = 0;
    m_known = 0;
    m_stale = 0;
    m_firstOpen = 0;
    m_countedLength = 0;
    m_countedSheets = 0;
    append(partLengths, open);
}

void SheetIndex::append(const QList<qsizetype>& partLengths, bool open)
{
    if (m_tree.isEmpty())
        m_tree = {0};
    m_lengths.reserve(m_lengths.size() + partLengths.size());
    m_tree.reserve(m_tree.size() + partLengths.size());
    for (const qsizetype length : partLengths) {
        const int part = parts();
        m_lengths << length;
        // A part counts as one sheet until more is known, so no part is ever empty and each has a
        // page.
        m_sheets << 1;
        m_final << false;
        m_estimates << 0;
        const int value = estimate(part);
        m_value << value;
        m_total += value;
        // The new node covers the parts since its low bit: its own and its children's.
        const int node = part + 1;
        // Node 12 covers four parts: its own value, node 11 (one part) and node 10 (two parts).
        // The loop stops at 8, where the range begins, so appending never rebuilds the tree.
        qint64 sum = value;
        for (int child = node - 1; child > node - lowBit(node); child -= lowBit(child)) {
            sum += m_tree.at(child);
            ++m_visits;
        }
        m_tree << sum;
    }
    m_open = open;
}

// The best figure at hand: the final count, else the estimate reported for this part, else its
// length times the sheets per character of the finished parts. With 10 sheets counted for 30,000
// characters, a part of 8,000 gives 2.67, rounded to 3. The result is never below the sheets
// already found.
int SheetIndex::estimate(int part) const
{
    if (m_final.at(part))
        return m_sheets.at(part);
    if (m_estimates.at(part) > 0)
        return std::max(m_sheets.at(part), m_estimates.at(part));
    if (m_countedLength <= 0)
        return m_sheets.at(part);
    const qint64 estimate = qint64(double(m_lengths.at(part)) * double(m_countedSheets) / double(m_countedLength) + 0.5);
    return int(std::clamp<qint64>(estimate, m_sheets.at(part), std::numeric_limits<int>::max() / 2));
}

// Passes the difference on to each node whose range includes the part: part 4 starts at node 5 and
// goes on to 6, 8 and 16. m_value, m_total and the tree must change together, so later changes to
// a value go through here.
void SheetIndex::assign(int part, int sheets)
{
    const qint64 delta = qint64(sheets) - m_value.at(part);
    if (delta == 0)
        return;
    m_value[part] = sheets;
    m_total += delta;
    for (int node = part + 1; node < m_tree.size(); node += lowBit(node)) {
        m_tree[node] += delta;
        ++m_visits;
    }
}

// Sums the sheets of the parts ahead of `part`, without its own: for 6, node 6 (two parts) plus
// node 4 (four parts). A number past the end gives the sum of all.
qint64 SheetIndex::before(int part) const
{
    qint64 sum = 0;
    for (int node = std::min(part, parts()); node > 0; node -= lowBit(node)) {
        sum += m_tree.at(node);
        ++m_visits;
    }
    return sum;
}

void SheetIndex::setSheets(int part, int sheets, bool final, int estimate)
{
    // A finished part is not changed again, so a repeated report can't enter the
    // sheets-per-character ratio twice.
    if (part < 0 || part >= parts() || m_final.at(part))
        return;
    m_sheets[part] = std::max(sheets, 1);
    m_estimates[part] = estimate;
    if (final) {
        m_final[part] = true;
        ++m_known;
        m_countedLength += m_lengths.at(part);
        m_countedSheets += m_sheets.at(part);
    }
    // The parameter hides the method of the same name, hence `this->`.
    assign(part, this->estimate(part));
    if (!final)
        return;
    // The ratio moved: a few estimates follow it, in turn over the parts from the
    // first not counted (most often counting goes in order).
    while (m_firstOpen < parts() && m_final.at(m_firstOpen)) {
        ++m_firstOpen;
        ++m_visits;
    }
    // A fixed number of parts per count keeps each call short however many parts there are.
    // m_stale goes round the parts from m_firstOpen to the end, so estimates catch up gradually
    // and may lag behind the ratio for a while.
    for (int i = 0; i < kRefreshedPerCount && m_firstOpen < parts(); ++i) {
        if (m_stale < m_firstOpen || m_stale >= parts())
            m_stale = m_firstOpen;
        ++m_visits;
        if (!m_final.at(m_stale))
            assign(m_stale, this->estimate(m_stale));
        ++m_stale;
    }
}

bool SheetIndex::known(int part) const
{
    return part >= 0 && part < parts() && m_final.at(part);
}

int SheetIndex::sheets(int part) const
{
    return part >= 0 && part < parts() ? m_value.at(part) : 1;
}

int SheetIndex::total() const
{
    return int(std::min<qint64>(m_total, std::numeric_limits<int>::max()));
}

// The pages before the first part not finished. Their numbers no longer move, whatever later
// counts bring.
int SheetIndex::settled() const
{
    return int(std::min<qint64>(before(m_firstOpen), std::numeric_limits<int>::max()));
}

// Pages count from 0. A sheet beyond the part's present count is taken as its last, so the result
// never runs into the next part.
int SheetIndex::pageOf(int part, int sheet) const
{
    const qint64 page = before(part) + std::clamp(sheet, 0, sheets(part) - 1);
    return int(std::min<qint64>(page, std::numeric_limits<int>::max()));
}

std::pair<int, int> SheetIndex::at(int page) const
{
    if (parts() == 0)
        return {0, 0};
    // Down the tree: the most parts whose sheets all come before `page`.
    qint64 rest = std::max(page, 0);
    int node = 0;
    // The largest power of two not above the number of parts. With parts of 3, 2 and 4 sheets and
    // page 4, step 2 is refused (5 sheets exceed 4) and step 1 taken (3 sheets), leaving part 1,
    // sheet 1.
    int step = 1;
    while (step * 2 <= parts())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (node + step > parts())
            continue;
        ++m_visits;
        if (m_tree.at(node + step) <= rest) {
            node += step;
            rest -= m_tree.at(node);
        }
    }
    // A page past the end gives the last sheet of the last part.
    if (node >= parts())
        return {parts() - 1, sheets(parts() - 1) - 1};
    return {node, int(rest)};
}

// State shared by the worker and the callers. The mutex guards the page, the request and the
// counting fields; the context and callbacks are set before the thread starts and then only read.
struct SheetRenderer::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    QObject* context = nullptr; // alive while the worker runs: the destructor joins first
    Shown shown;
    Counted counted;

    quint64 generation = 0;
    std::shared_ptr<const PartStore> store;
    QUrl base;
    QSizeF sheet;
    int parts = 0;
    // One slot, not a queue: a newer request replaces one not yet taken up, so quick paging leaves
    // no backlog.
    std::optional<std::pair<int, int>> request;
    // Counting waits for the first sheet asked for, so that sheet never waits behind it.
    bool firstAsked = false;
    QList<bool> partCounted;
    int countNext = 0;
    std::atomic<int> laidOut{0};
    std::atomic<int> held{0};

    std::unique_ptr<QThread> thread;

    void post(std::function<void()> fn)
    {
        // Queued, so the callback runs on the context's thread and the worker doesn't wait for it.
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    }
    void run();
};

namespace {

// A part laid out: whole, or a sheet at a time when its table is long.
struct LaidOut {
    // `held` counts living objects, so copying is ruled out to keep it right.
    explicit LaidOut(std::atomic<int>& held) : held(held) { ++held; }
    ~LaidOut() { --held; }
    LaidOut(const LaidOut&) = delete;
    LaidOut& operator=(const LaidOut&) = delete;
    std::atomic<int>& held;
    int part = -1;
    std::unique_ptr<QTextDocument> doc;
    std::unique_ptr<PagedPart> paged;
    quint64 used = 0;

    bool final() const { return !paged || paged->complete(); }
    // About how many sheets a long part takes, from the rows cut so far.
    int estimate() const
    {
        if (final() || paged->rowsCut() <= 0)
            return 0;
        // 4 sheets from 100 of 1,000 rows give 40. The 0 returned above means no estimate, which
        // is how SheetIndex reads it.
        return int(std::ceil(double(paged->sheets()) * paged->rows() / paged->rowsCut()));
    }
    int sheets() const { return paged ? std::max(paged->sheets(), 1) : std::max(doc->pageCount(), 1); }
};

// Sheets cut per step while counting a long part, so a sheet asked for meanwhile waits
// for no more than that.
constexpr int kCutsPerStep = 8;

} // namespace

void SheetRenderer::Shared::run()
{
    quint64 gen = 0;
    std::shared_ptr<const PartStore> current;
    QUrl currentBase;
    QSizeF currentSheet;
    int currentParts = 0;
    // The two parts last shown or drawn ahead, and the one being counted.
    std::shared_ptr<LaidOut> viewed[2];
    std::shared_ptr<LaidOut> counting;
    quint64 clock = 0;
    std::deque<Sheet> ahead; // drawn ahead of the sheet asked for
    int aheadLeft = 0;
    int lastPart = 0, lastIndex = 0;

    // Works without the lock: `current` keeps the store alive even if setPage replaces it
    // meanwhile.
    const auto layOut = [&](int part) {
        auto slot = std::make_shared<LaidOut>(held);
        slot->part = part;
        const QString text = current->part(part);
        slot->paged = PagedPart::make(text, current->headLength(), currentBase, currentSheet, kPagedRows);
        if (!slot->paged)
            slot->doc = layoutPart(text, currentBase, currentSheet);
        laidOut.fetch_add(1);
        return slot;
    };
    // Finds the part among the two kept layouts or puts it in place of the one used longest ago. A
    // layout being counted is shared rather than made twice. The reference holds until a later
    // call replaces that slot.
    const auto view = [&](int part) -> LaidOut& {
        for (auto& v : viewed)
            if (v && v->part == part) {
                v->used = ++clock;
                return *v;
            }
        auto& slot = !viewed[0] ? viewed[0]
                     : !viewed[1] ? viewed[1]
                                  : (viewed[0]->used <= viewed[1]->used ? viewed[0] : viewed[1]);
        slot = counting && counting->part == part ? counting : layOut(part);
        slot->used = ++clock;
        return *slot;
    };
    // The part is marked as counted only if the page is still the same; otherwise the mark would
    // land on a part of the new page. The result is posted either way, with its generation.
    const auto note = [&](int part, int sheets, bool final, int estimate) {
        if (final) {
            std::lock_guard lock(mutex);
            if (gen == generation && part < partCounted.size())
                partCounted[part] = true;
        }
        post([c = counted, gen, part, sheets, final, estimate] { c(gen, part, sheets, final, estimate); });
    };
    // A negative index means the last sheet, and one past the end is taken as the last too. For a
    // long part both require cutting it to the end, while a sheet in the middle needs cuts only up
    // to itself. `alone` owns that sheet's document until it is drawn.
    const auto draw = [&](int part, int index) {
        LaidOut& s = view(part);
        Sheet sheet;
        sheet.generation = gen;
        sheet.part = part;
        std::unique_ptr<QTextDocument> alone;
        QTextDocument* doc = s.doc.get();
        int sub = 0;
        if (s.paged) {
            // The last sheet of a long part: cut it whole first.
            if (index < 0 || !s.paged->paginateTo(index))
                s.paged->paginateTo(std::numeric_limits<int>::max());
            sheet.index = index < 0 ? s.sheets() - 1 : std::min(index, s.sheets() - 1);
            alone = s.paged->sheet(sheet.index, &sub);
            doc = alone.get();
        } else {
            sheet.index = index < 0 ? s.sheets() - 1 : std::min(index, s.sheets() - 1);
            sub = sheet.index;
        }
        sheet.sheets = s.sheets();
        sheet.final = s.final();
        sheet.estimate = s.estimate();
        sheet.image = drawSheet(*doc, sub, currentSheet);
        sheet.text = sheetText(*doc, sub, currentSheet);
        sheet.images = sheetImages(*doc, sub, currentSheet);
        return sheet;
    };

    for (;;) {
        std::optional<std::pair<int, int>> asked;
        int toCount = -1;
        {
            std::unique_lock lock(mutex);
            // Work exists when there is a request, a sheet to draw ahead for the current page, or
            // a part to count. Stop is checked first, so it wins over all of these.
            wake.wait(lock, [&] {
                return stop || request || (aheadLeft > 0 && gen == generation) || (firstAsked && countNext < parts);
            });
            if (stop)
                break;
            // A new page makes every layout and drawn sheet useless. The shared fields are copied
            // under the lock, so the slow work below runs without it.
            if (gen != generation) {
                gen = generation;
                current = store;
                currentBase = base;
                currentSheet = sheet;
                viewed[0].reset();
                viewed[1].reset();
                counting.reset();
                ahead.clear();
                aheadLeft = 0;
            }
            // Read each round, since addParts raises it without a new generation.
            currentParts = parts;
            if (request) {
                asked = request;
                request.reset();
            } else if (aheadLeft == 0 && firstAsked) {
                // Parts finished while being shown or drawn ahead are skipped. If none is left,
                // countNext equals `parts` and the next wait sleeps.
                while (countNext < parts && partCounted.at(countNext))
                    ++countNext;
                if (countNext >= parts)
                    continue;
                toCount = countNext;
            }
        }
        if (!current)
            continue;

        if (asked) {
            const auto [part, index] = *asked;
            if (part < 0 || part >= currentParts)
                continue;
            const auto found = std::find_if(ahead.begin(), ahead.end(), [&](const Sheet& s) {
                // A request for the last sheet matches one drawn ahead only if its part was fully
                // cut then; before that, the last sheet known need not be the real one.
                return s.part == part && (s.index == index || (index < 0 && s.final && s.index == s.sheets - 1));
            });
            Sheet sheet = found != ahead.end() ? *found : draw(part, index);
            // Keeps the index as requested, possibly negative, while sheet.index says which sheet
            // was drawn.
            sheet.asked = index;
            note(part, sheet.sheets, sheet.final, sheet.estimate);
            lastPart = sheet.part;
            lastIndex = sheet.index;
            // Each request allows two sheets ahead, so drawing ahead ends by itself and counting
            // gets its turn.
            aheadLeft = 2;
            post([s = shown, sheet = std::move(sheet)]() mutable { s(std::move(sheet)); });
        } else if (toCount >= 0) {
            if (!counting || counting->part != toCount) {
                counting.reset();
                for (auto& v : viewed)
                    if (v && v->part == toCount)
                        counting = v;
                if (!counting)
                    counting = layOut(toCount);
            }
            // With 16 sheets cut this asks for index 23, making 24. An unfinished part is not
            // marked as counted, so the next free round picks the same part and goes on from
            // there.
            if (counting->paged && !counting->paged->complete())
                counting->paged->paginateTo(counting->paged->sheets() + kCutsPerStep - 1);
            note(toCount, counting->sheets(), counting->final(), counting->estimate());
            if (counting->final())
                counting.reset();
        } else {
            // The next sheet after the last one drawn, so paging on shows at once.
            --aheadLeft;
            LaidOut& last = view(lastPart);
            int part = lastPart, index = lastIndex + 1;
            // A long part's count is unknown until it is cut this far; without this step the next
            // sheet would be sought in the following part too early.
            if (last.paged)
                last.paged->paginateTo(index);
            if (index >= last.sheets()) {
                ++part;
                index = 0;
            }
            if (part >= currentParts) {
                aheadLeft = 0;
                continue;
            }
            const bool have = std::any_of(ahead.begin(), ahead.end(),
                                          [&](const Sheet& s) { return s.part == part && s.index == index; });
            if (!have) {
                Sheet sheet = draw(part, index);
                note(part, sheet.sheets, sheet.final, sheet.estimate);
                ahead.push_back(std::move(sheet));
                // Keeps the four newest drawn sheets.
                while (ahead.size() > 4)
                    ahead.pop_front();
            }
            // Moves on even when the sheet was there already, so the second round takes the one
            // after it.
            lastPart = part;
            lastIndex = index;
        }
    }
}

SheetRenderer::SheetRenderer(QObject* context, Shown shown, Counted counted) : m_shared(std::make_shared<Shared>())
{
    // Set before the thread starts, so the worker reads them without a lock. It gets a plain
    // pointer to the shared state, which stays valid because the destructor waits for the thread.
    m_shared->context = context;
    m_shared->shown = std::move(shown);
    m_shared->counted = std::move(counted);
    // Laying out text needs a thread of Qt's own.
    m_shared->thread.reset(QThread::create([shared = m_shared.get()] { shared->run(); }));
    m_shared->thread->start();
}

SheetRenderer::~SheetRenderer()
{
    {
        // The flag is set under the lock; otherwise the worker could test it, miss the
        // notification and sleep for good. A layout in progress is finished before the wait
        // returns.
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    m_shared->thread->wait();
}

// Starts a new page and returns its generation, for telling its results from those of an earlier
// page. A null store means no parts. Nothing is drawn or counted until request is called.
quint64 SheetRenderer::setPage(std::shared_ptr<const PartStore> store, int parts, const QUrl& base,
                               const QSizeF& sheet)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->parts = store ? parts : 0;
        m_shared->store = std::move(store);
        m_shared->base = base;
        m_shared->sheet = sheet;
        m_shared->request.reset();
        m_shared->firstAsked = false;
        m_shared->partCounted = QList<bool>(m_shared->parts, false);
        m_shared->countNext = 0;
        m_shared->laidOut = 0;
    }
    m_shared->wake.notify_all();
    return generation;
}

// The number only grows; a smaller or equal one, or a call without a store, changes nothing. The
// parts must be in the store already, as the worker may read them at once.
void SheetRenderer::addParts(int parts)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->store || parts <= m_shared->parts)
            return;
        m_shared->parts = parts;
        m_shared->partCounted.resize(parts, false);
    }
    m_shared->wake.notify_all();
}

void SheetRenderer::request(int part, int index)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->request = std::make_pair(part, index);
        m_shared->firstAsked = true;
    }
    m_shared->wake.notify_all();
}

int SheetRenderer::partsLaidOut() const
{
    return m_shared->laidOut.load();
}

// Layouts of a replaced page still count until the worker reaches its next round and drops them.
int SheetRenderer::partsHeld() const
{
    return m_shared->held.load();
}

} // namespace reportview
