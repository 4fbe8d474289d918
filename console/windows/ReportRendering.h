#pragma once
// Laying out and printing report pages with Qt's rich text, off the GUI thread: a page
// is cut into the parts its forced page breaks separate (reportpages::parts), each part
// parsed into a document of its own, so neither the view nor the printer ever holds the
// work of a whole large page in one step.
#include <QStringList>
#include <QTextDocumentFragment>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QFont;
class QImage;
class QPrinter;
class QSizeF;
class QTextDocument;
class QThread;

namespace reportview {

// The part as Qt's rich text should read it: a bare hexadecimal colour
// ("bgcolor='E6E6FA'"), which web views take as a colour, gets its "#".
QString forTextDocument(const QString& part);

// One part parsed, relative images resolved against `base`. Any thread.
QTextDocumentFragment parse(const QString& part, const QUrl& base);
// One part parsed into a document of its own for a view: no undo, `font` by default,
// handed to `thread` (the view's). Call from the thread that parses.
std::unique_ptr<QTextDocument> parseDocument(const QString& part, const QUrl& base, const QFont& font,
                                             QThread* thread);

// A part whose table has at least this many rows is laid out a sheet at a time
// (PagedPart), by the view and the printer alike.
inline constexpr int kPagedRows = 500;

// Part `index` of a page of `count` parts, each beginning with the page's opening of
// `headLength` characters.
struct PartSource {
    qsizetype count = 0;
    qsizetype headLength = 0;
    std::function<QString(qsizetype index)> part;
};

// Prints the parts on `printer`, each part starting a new sheet, the page filling the
// printer's paper within its margins; a part with a long table is cut a sheet at a time
// as the view cuts it, so each sheet costs about the same. Call from a thread started
// by QThread (the layout uses timers; see runInQtThread). `progress` gets the number of
// sheets printed so far. False when the printer could not be opened or a sheet not
// started, or when `stop` was set (the job is then aborted). `handOver`, when given,
// is asked once every sheet is drawn, before the job goes to the printer: false aborts
// it.
bool printParts(const PartSource& parts, const QUrl& base, QPrinter& printer, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress = {}, const std::function<bool()>& handOver = {});

// The room a printed sheet gives the page, at the screen's 96 dots per inch: the page
// is laid out on it as the printer lays it out.
QSizeF sheetSize(const QPrinter& printer);

// One part laid out on sheets of `sheet`, as printParts lays it out. Any thread started
// by QThread; the document is that thread's.
std::unique_ptr<QTextDocument> layoutPart(const QString& part, const QUrl& base, const QSizeF& sheet);
// Sheet `index` of a part laid out by layoutPart, drawn as the printer draws it.
QImage drawSheet(QTextDocument& doc, int index, const QSizeF& sheet);
// The text on sheet `index`, one line of the layout a line.
QString sheetText(QTextDocument& doc, int index, const QSizeF& sheet);
// The images on sheet `index` that the document found (their names as the page writes them).
QStringList sheetImages(QTextDocument& doc, int index, const QSizeF& sheet);

// A part with one table too long to lay out in one step (a PC with tens of thousands
// of programs), laid out a sheet at a time: each sheet is a document of its own holding
// the rows that fit on it (the table's opening repeated, cells that span rows from an
// earlier sheet continued), so no step lays out more than a sheet's worth. Any thread
// started by QThread, one thread at a time.
class PagedPart {
public:
    // Null when the part has no table of at least `minRows` rows.
    static std::unique_ptr<PagedPart> make(const QString& part, qsizetype headLength, const QUrl& base,
                                           const QSizeF& sheet, int minRows);
    // Cuts sheets until sheet `index` exists or the part is used up; false when it
    // does not exist.
    bool paginateTo(int index);
    // Every sheet is cut: sheets() is final.
    bool complete() const { return m_next >= m_rows.size(); }
    int sheets() const { return int(m_sheets.size()); }
    int rows() const { return int(m_rows.size()); }
    // Rows on the sheets cut so far.
    int rowsCut() const { return m_next; }
    // Sheet `index` (cut first) laid out alone, and which sheet of that document it is.
    std::unique_ptr<QTextDocument> sheet(int index, int* sub);
    // The rows of the table sheet `index` holds: first and count.
    std::pair<int, int> rowsOn(int index) const;

private:
    PagedPart() = default;
    QString text(int from, int count, const QList<int>& continued) const;
    // The rows laid out alone when they fit one sheet, else null.
    std::unique_ptr<QTextDocument> fitting(int from, int count, const QList<int>& continued) const;
    qsizetype rowEnd(int row) const;

    QString m_part;
    QString m_head;
    qsizetype m_tableStart = 0, m_openEnd = 0, m_closeAt = 0;
    QList<qsizetype> m_rows;
    // Every cell that spans rows, in row order.
    struct Span {
        int row, rows;
        qsizetype cellStart, cellEnd;
    };
    QList<Span> m_spans;
    QUrl m_base;
    QSizeF m_sheet;
    struct Cut {
        int from, count, sub;
        QList<int> continued; // spans (indices) begun on an earlier sheet
    };
    QList<Cut> m_sheets;
    int m_next = 0; // first row not on a sheet yet
    int m_guess = 20;
    QList<int> m_active; // spans still open at m_next
    // The last sheet cut, as laid out while it was cut: drawn next, most often.
    std::unique_ptr<QTextDocument> m_lastCut;
};

// For tests: called (on the laying-out thread) with the length of every text laid out.
void setLayoutHook(std::function<void(qsizetype characters)> hook);

// Runs `work` on a thread of Qt's own and waits for it: for workers that lay out text.
void runInQtThread(const std::function<void()>& work);

} // namespace reportview
