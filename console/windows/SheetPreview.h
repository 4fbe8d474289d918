#pragma once
// The print window's view is a print preview: one printed sheet at a time, laid out
// and drawn on a worker exactly as the printer lays it out. A page is cut into its
// parts (reportpages::parts), kept on disk as they are built; a part is read back and
// laid out only when one of its sheets is asked for or when the worker counts the
// sheets, one part at a time, so neither the GUI thread nor memory ever holds more than
// a part and a few sheets.
#include "console/ReportPage.h"
#include "console/windows/ReportRendering.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace reportview {

// The parts of one page as they are built, kept in a private temporary file (this
// user's alone, and without a name once open): appending one writes it and keeps where
// it lies, reading one reads it back. A part that cannot be written (a full disk) is
// kept in memory instead. Any thread.
class PartStore {
public:
    PartStore();
    ~PartStore();
    PartStore(const PartStore&) = delete;
    PartStore& operator=(const PartStore&) = delete;

    // The length of the page's opening that each part begins with.
    void setHeadLength(qsizetype length);
    qsizetype headLength() const;
    void append(QStringView part);
    qsizetype count() const;
    // Part `index` (empty past the end) and its length.
    QString part(qsizetype index) const;
    qsizetype length(qsizetype index) const;

    // For tests: parts kept in memory, and characters written to the file in all.
    qsizetype partsInMemory() const;
    qint64 charactersWritten() const;

private:
    struct Entry {
        qint64 at = 0; // in the file, in characters; -1: in memory
        qsizetype length = 0;
    };
    mutable std::mutex m_mutex;
    const int m_fd;
    bool m_fileUsable = m_fd >= 0;
    QList<Entry> m_entries;
    QList<QString> m_memory;
    qint64 m_end = 0;
    qsizetype m_head = 0;
};

// Page numbers over the parts of a page: each part is one or more sheets. Until a
// part's sheets are counted it counts as an estimate from its length (by the sheets per
// character of the parts counted so far, at least one and at least what is known of
// it), so numbers may shift a little while counting goes on. The sheets each part
// counts for are kept in a Fenwick tree with a running total: a page's place, a part's
// first page and the total cost O(log n) whatever the number of parts. A part counted
// changes the ratio every estimate follows; rather than walking every part, each count
// brings a few estimates up to date in turn (kRefreshedPerCount).
class SheetIndex {
public:
    // `open`: more parts are still to come (a page shown while it is built).
    void reset(const QList<qsizetype>& partLengths, bool open = false);
    // Parts that came since; `open` as for reset.
    void append(const QList<qsizetype>& partLengths, bool open);
    bool open() const { return m_open; }
    int parts() const { return int(m_sheets.size()); }
    // `sheets` of `part`; not final: at least that many, counting goes on, and about
    // `estimate` in all when one is given.
    void setSheets(int part, int sheets, bool final = true, int estimate = 0);
    // What is counted of a part so far.
    int counted(int part) const { return part >= 0 && part < parts() ? m_sheets.at(part) : 0; }
    bool known(int part) const;
    int sheets(int part) const;
    // Every part there and counted: total() is final.
    bool complete() const { return !m_open && m_known == parts(); }
    int total() const;
    // Sheets whose numbers are settled: those of the parts before the first one still
    // to count (every sheet once complete()).
    int settled() const;
    // The page (from 0) of a part's sheet.
    int pageOf(int part, int sheet) const;
    // The part and its sheet shown as `page` (clamped to the pages there are).
    std::pair<int, int> at(int page) const;

    // Estimates brought up to date at each part counted.
    static constexpr int kRefreshedPerCount = 2;
    // For tests: parts looked at (nodes of the tree and estimates refreshed) since the
    // index was made.
    quint64 visits() const { return m_visits; }

private:
    // What a part counts for by what is known now.
    int estimate(int part) const;
    // Part `part` counts for `sheets` from now on.
    void assign(int part, int sheets);
    // The sheets of the parts before `part`.
    qint64 before(int part) const;

    QList<qsizetype> m_lengths;
    QList<int> m_sheets; // counted, or at least known
    QList<bool> m_final;
    QList<int> m_estimates;
    QList<int> m_value;  // what each part counts for in the numbering
    QList<qint64> m_tree; // Fenwick tree over m_value, from 1
    qint64 m_total = 0;
    int m_known = 0;
    int m_firstOpen = 0; // no part before it is still to count
    int m_stale = 0;     // the next estimate to bring up to date
    bool m_open = false;
    qint64 m_countedLength = 0, m_countedSheets = 0;
    mutable quint64 m_visits = 0;
};

// One sheet drawn.
struct Sheet {
    quint64 generation = 0;
    int part = 0;
    int asked = 0;  // the index asked for (-1: the last)
    int index = 0;  // within its part
    int sheets = 1; // of its part
    bool final = true; // false: at least `sheets`, still being cut
    int estimate = 0;  // when not final, about how many in all
    QImage image;
    QString text;
    QStringList images;
};

// The worker that lays out parts and draws sheets. Answers reach the GUI thread through
// `context` (dropped once it is gone); the worker never waits on the GUI thread.
class SheetRenderer {
public:
    using Shown = std::function<void(Sheet)>;
    using Counted = std::function<void(quint64 generation, int part, int sheets, bool final, int estimate)>;
    SheetRenderer(QObject* context, Shown shown, Counted counted);
    // Stops the worker and joins it.
    ~SheetRenderer();
    SheetRenderer(const SheetRenderer&) = delete;
    SheetRenderer& operator=(const SheetRenderer&) = delete;

    // A new page to show, its first `parts` parts in `store` (null: none): earlier
    // requests and counts are dropped; the worker starts counting its sheets. Answers
    // the page's generation.
    quint64 setPage(std::shared_ptr<const PartStore> store, int parts, const QUrl& base, const QSizeF& sheet);
    // The page shown has `parts` parts in its store now (a page shown while it is
    // built); they are counted and shown as they come. Nothing of them is copied.
    void addParts(int parts);
    // Draw sheet `index` of `part` (-1: its last sheet); a newer request replaces an
    // older one not yet taken. A few sheets after it are drawn ahead.
    void request(int part, int index);
    // Parts laid out so far for this page (counting and showing), for tests.
    int partsLaidOut() const;
    // Parts laid out and held now (at most the two shown last and the one being counted).
    int partsHeld() const;

    // A part whose table has this many rows is laid out a sheet at a time.
    static constexpr int kPagedRows = reportview::kPagedRows;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace reportview
