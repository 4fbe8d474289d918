/*
 * Turns report HTML into laid-out rich text and draws it sheet by sheet, as images or on a
 * printer. layoutPart is the common base: it lays out one part on pages at 96 dots per inch, and
 * drawSheet, sheetText and sheetImages each read one page of the result. printParts offers each
 * part to PagedPart::make first, which takes it when its longest table has enough rows; other
 * parts are laid out whole. PagedPart keeps the text with offsets into it and finds each sheet's
 * rows by trial layouts. A cut starts from the row and open spans the one before left, so sheets
 * are cut in order.
 */
#include "console/windows/ReportRendering.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <memory>

namespace reportview {

// The match is exact: this colour, in single quotes and upper case. Other text passes through
// unchanged.
QString forTextDocument(const QString& part)
{
    QString text = part;
    text.replace(QStringLiteral("bgcolor='E6E6FA'"), QStringLiteral("bgcolor='#E6E6FA'"));
    return text;
}

QTextDocumentFragment parse(const QString& part, const QUrl& base)
{
    QTextDocument doc;
    doc.setBaseUrl(base);
    doc.setHtml(forTextDocument(part));
    // The fragment holds its own copy of the content, so it outlives the local document.
    return QTextDocumentFragment(&doc);
}

std::unique_ptr<QTextDocument> parseDocument(const QString& part, const QUrl& base, const QFont& font,
                                             QThread* thread)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setBaseUrl(base);
    doc->setDefaultFont(font);
    doc->setHtml(forTextDocument(part));
    // Must come last: once moved, the document belongs to `thread` and this thread may no longer
    // work on it. It has no parent, which moveToThread requires.
    doc->moveToThread(thread);
    return doc;
}

namespace {

// The device pages are laid out for: a screen's 96 dots per inch.
const QImage& screenDevice()
{
    // Built once, by the first caller, and only read afterwards, so several layout threads can
    // share it. 96 / 0.0254 rounds to 3780 dots per metre, which Qt reports back as 96 dots per
    // inch.
    static const QImage screen = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(96 / 0.0254));
        image.setDotsPerMeterY(qRound(96 / 0.0254));
        return image;
    }();
    return screen;
}

// The laid-out document is one tall strip with its sheets stacked: at a height of 1000, sheet 2 is
// the band from 2000 to 3000. The painter is moved up by the band's top before the clip is set, so
// the clip is in document coordinates. The same clip in the context lets the layout pass over
// blocks outside the band.
void drawOn(QPainter& painter, QTextDocument& doc, int index, const QSizeF& sheet)
{
    const QRectF clip(0, index * sheet.height(), sheet.width(), sheet.height());
    painter.save();
    painter.translate(0, -clip.top());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

// Calls `line` with each laid-out line whose top lies on sheet `index`.
template <typename Fn>
void forLinesOn(QTextDocument& doc, int index, const QSizeF& sheet, Fn line)
{
    // The band is half open, so a line exactly on a boundary belongs to the later sheet alone. A
    // block that crosses the boundary is visited for both sheets, but each of its lines is
    // reported for one.
    const qreal top = index * sheet.height();
    const qreal bottom = top + sheet.height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (box.bottom() < top || box.top() >= bottom)
            continue;
        const QTextLayout* lines = block.layout();
        for (int l = 0; l < lines->lineCount(); ++l) {
            // A line's y counts from the top of its block, hence the sum.
            const qreal y = box.top() + lines->lineAt(l).y();
            if (y >= top && y < bottom)
                line(block, lines->lineAt(l));
        }
    }
}

} // namespace

// Converts the printer's pixels to 96-dpi units: 9600 pixels at 1200 dots per inch give a scale of
// 12.5 and a width of 768. printParts scales its painter by the same factor, so the two must stay
// in step.
QSizeF sheetSize(const QPrinter& printer)
{
    const qreal scale = qreal(printer.logicalDpiX()) / screenDevice().logicalDpiX();
    return QSizeF(printer.width() / scale, printer.height() / scale);
}

namespace {

std::function<void(qsizetype)>& layoutHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

} // namespace

void setLayoutHook(std::function<void(qsizetype)> hook)
{
    // Stored without a lock, so set it while no thread is laying out.
    layoutHook() = std::move(hook);
}

std::unique_ptr<QTextDocument> layoutPart(const QString& part, const QUrl& base, const QSizeF& sheet)
{
    if (const auto& hook = layoutHook())
        hook(part.size());
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setBaseUrl(base);
    doc->setHtml(forTextDocument(part));
    // The device is there for its resolution only; the layout measures fonts by it and paints
    // nothing on it. The page size that follows is what splits the document into pages and makes
    // pageCount meaningful.
    doc->documentLayout()->setPaintDevice(const_cast<QImage*>(&screenDevice()));
    doc->setPageSize(sheet);
    return doc;
}

QImage drawSheet(QTextDocument& doc, int index, const QSizeF& sheet)
{
    QImage image(sheet.toSize(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the page may paint no background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    drawOn(painter, doc, index, sheet);
    return image;
}

QString sheetText(QTextDocument& doc, int index, const QSizeF& sheet)
{
    QStringList out;
    forLinesOn(doc, index, sheet, [&](const QTextBlock& block, const QTextLine& line) {
        QString text = block.text().mid(line.textStart(), line.textLength());
        // Qt keeps a line break inside a paragraph as a line separator character, so it is turned
        // into a plain newline.
        text.replace(QChar::LineSeparator, u'\n');
        out << text;
    });
    return out.join(u'\n');
}

QStringList sheetImages(QTextDocument& doc, int index, const QSizeF& sheet)
{
    QStringList out;
    forLinesOn(doc, index, sheet, [&](const QTextBlock& block, const QTextLine& line) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragment positions count from the start of the document, line positions from the
            // start of the block. Subtracting the block's position makes them comparable, so an
            // image is listed on the sheet of the line it stands in.
            const int at = fragment.position() - block.position();
            if (at < line.textStart() || at >= line.textStart() + line.textLength())
                continue;
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            if (doc.resource(QTextDocument::ImageResource, QUrl(name)).isValid())
                out << name;
        }
    });
    return out;
}

bool printParts(const PartSource& parts, const QUrl& base, QPrinter& printer, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress, const std::function<bool()>& handOver)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Laid out as a screen shows it (96 dots per inch), then drawn scaled to the
    // printer's resolution: the sheet looks like the view, and text keeps the room the
    // page gives it.
    const qreal scale = qreal(printer.logicalDpiX()) / screenDevice().logicalDpiX();
    const QSizeF sheet = sheetSize(printer);
    bool first = true;
    int printed = 0;
    // Draws one sheet; false ends the whole job. The stop flag is read again here, so a long part
    // can be interrupted between any two sheets.
    const auto printSheet = [&](QTextDocument& doc, int sub) {
        if (stop.load()) {
            printer.abort();
            return false;
        }
        // Beginning the painter already opened the first page, so a new one is asked for only from
        // the second sheet on.
        if (!first && !printer.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        painter.save();
        painter.scale(scale, scale);
        drawOn(painter, doc, sub, sheet);
        painter.restore();
        if (progress)
            progress(++printed);
        return true;
    };
    for (qsizetype i = 0; i < parts.count; ++i) {
        if (stop.load()) {
            printer.abort();
            return false;
        }
        const QString part = parts.part(i);
        if (std::unique_ptr<PagedPart> paged = PagedPart::make(part, parts.headLength, base, sheet, kPagedRows)) {
            // A long table a sheet at a time, as the view cuts it.
            for (int s = 0; paged->paginateTo(s); ++s) {
                // `sub` is above 0 only when a single row is taller than a sheet and its document
                // has several pages.
                int sub = 0;
                std::unique_ptr<QTextDocument> doc = paged->sheet(s, &sub);
                if (!printSheet(*doc, sub))
                    return false;
            }
            continue;
        }
        std::unique_ptr<QTextDocument> doc = layoutPart(part, base, sheet);
        const int sheets = doc->pageCount();
        for (int p = 0; p < sheets; ++p)
            if (!printSheet(*doc, p))
                return false;
    }
    // The last point at which the job can be withdrawn: ending the painter completes it.
    // `handOver` is not asked when a stop has already been set.
    if (stop.load() || (handOver && !handOver())) {
        printer.abort();
        return false;
    }
    return painter.end();
}

void runInQtThread(const std::function<void()>& work)
{
    // The wait keeps whatever `work` refers to alive until it has finished; the caller is blocked
    // meanwhile.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace reportview

namespace reportview {

namespace {

// The character after the name must be a space or the closing bracket; otherwise "<tr" would also
// match "<track>".
bool isTag(QStringView rest, QStringView name)
{
    return rest.startsWith(name) && rest.size() > name.size() && (rest[name.size()] == u' ' || rest[name.size()] == u'>');
}

// The rowspan a cell's opening tag gives (0: none), and where its number sits.
int rowspanOf(QStringView cell, qsizetype* at = nullptr, qsizetype* length = nullptr)
{
    // A rowspan beyond the first closing bracket belongs to the cell's content, such as a nested
    // table, and is ignored. For rowspan='12' the result is 12, with `at` on the 1 and a length of
    // 2.
    const qsizetype tagEnd = cell.indexOf(u'>');
    qsizetype i = cell.indexOf(u"rowspan=");
    if (i < 0 || (tagEnd >= 0 && i > tagEnd))
        return 0;
    i += 8;
    while (i < cell.size() && (cell[i] == u'\'' || cell[i] == u'"' || cell[i] == u' '))
        ++i;
    qsizetype j = i;
    while (j < cell.size() && cell[j].isDigit())
        ++j;
    if (at)
        *at = i;
    if (length)
        *length = j - i;
    return cell.mid(i, j - i).toInt();
}

// The cell with its rowspan set to `rows`.
void appendWithRowspan(QString& out, QStringView cell, int rows)
{
    qsizetype at = 0, length = 0;
    if (rowspanOf(cell, &at, &length) <= 0) {
        out += cell;
        return;
    }
    out += cell.left(at);
    out += QString::number(rows);
    out += cell.mid(at + length);
}

} // namespace

std::unique_ptr<PagedPart> PagedPart::make(const QString& part, qsizetype headLength, const QUrl& base,
                                           const QSizeF& sheet, int minRows)
{
    struct Found {
        qsizetype start = 0, openEnd = 0, closeAt = -1;
        QList<qsizetype> rows;
    };
    QList<Found> tables;
    // A stack of the tables now open, as indices into `tables`. A row goes to the innermost one,
    // so rows of a nested table don't count for the table around it.
    QList<int> open;
    const QStringView t(part);
    for (qsizetype i = t.indexOf(u'<'); i >= 0; i = t.indexOf(u'<', i + 1)) {
        const QStringView rest = t.mid(i);
        if (isTag(rest, u"<table")) {
            Found f;
            f.start = i;
            const qsizetype end = t.indexOf(u'>', i);
            f.openEnd = end < 0 ? t.size() : end + 1;
            open << int(tables.size());
            tables << f;
        } else if (rest.startsWith(u"</table>") && !open.isEmpty()) {
            tables[open.takeLast()].closeAt = i;
        } else if (isTag(rest, u"<tr") && !open.isEmpty()) {
            tables[open.last()].rows << i;
        }
    }
    const Found* longest = nullptr;
    // A table without a closing tag is passed over, since its last row would have no end. Of
    // equally long tables the first is taken.
    for (const Found& f : tables)
        if (f.closeAt >= 0 && (!longest || f.rows.size() > longest->rows.size()))
            longest = &f;
    if (!longest || longest->rows.size() < minRows)
        return nullptr;

    std::unique_ptr<PagedPart> paged(new PagedPart);
    paged->m_part = part;
    paged->m_head = part.left(headLength);
    paged->m_tableStart = longest->start;
    paged->m_openEnd = longest->openEnd;
    paged->m_closeAt = longest->closeAt;
    paged->m_rows = longest->rows;
    paged->m_base = base;
    paged->m_sheet = sheet;
    for (int r = 0; r < paged->m_rows.size(); ++r) {
        const qsizetype end = paged->rowEnd(r);
        for (qsizetype c = t.indexOf(u"<td", paged->m_rows[r]); c >= 0 && c < end; c = t.indexOf(u"<td", c + 3)) {
            const qsizetype close = t.indexOf(u"</td>", c);
            // A cell whose closing tag is absent or lies beyond the row is taken to end with the
            // row. Spans are appended in row order, which the binary searches in text and
            // paginateTo rely on.
            const qsizetype cellEnd = close < 0 || close > end ? end : close + 5;
            const int rows = rowspanOf(t.mid(c, cellEnd - c));
            if (rows > 1)
                paged->m_spans.append(Span{r, rows, c, cellEnd});
        }
    }
    return paged;
}

qsizetype PagedPart::rowEnd(int row) const
{
    return row + 1 < m_rows.size() ? m_rows[row + 1] : m_closeAt;
}

QString PagedPart::text(int from, int count, const QList<int>& continued) const
{
    const QStringView t(m_part);
    QString out;
    // The first sheet carries everything before the first row, including text ahead of the table.
    // Later ones get just the page's opening and the table's opening tag.
    if (from == 0) {
        out = t.left(m_rows[0]).toString();
    } else {
        out = m_head;
        out += t.mid(m_tableStart, m_openEnd - m_tableStart);
    }
    const int last = from + count;
    auto span = std::lower_bound(m_spans.begin(), m_spans.end(), from,
                                 [](const Span& s, int row) { return s.row < row; });
    for (int r = from; r < last; ++r) {
        qsizetype at = m_rows[r];
        const qsizetype end = rowEnd(r);
        if (r == from && !continued.isEmpty()) {
            // Cells that span rows from an earlier sheet go on, shortened to this one.
            const qsizetype tagEnd = t.indexOf(u'>', at);
            const qsizetype after = tagEnd < 0 || tagEnd >= end ? at : tagEnd + 1;
            // The carried-on cells go right behind the row's opening tag, before its own cells. A
            // cell from row 10 spanning 8 rows, on a sheet starting at row 15, has 10 + 8 - 15 = 3
            // rows left.
            out += t.mid(at, after - at);
            for (const int i : continued) {
                const Span& s = m_spans[i];
                appendWithRowspan(out, t.mid(s.cellStart, s.cellEnd - s.cellStart),
                                  std::min(s.row + s.rows - from, count));
            }
            at = after;
        }
        // A span begun here is cut at the sheet's end: that same cell, with `last` at 15, gets 5
        // rows, and the next sheet gives it the other 3.
        for (; span != m_spans.end() && span->row == r; ++span) {
            out += t.mid(at, span->cellStart - at);
            appendWithRowspan(out, t.mid(span->cellStart, span->cellEnd - span->cellStart),
                              std::min(span->rows, last - r));
            at = span->cellEnd;
        }
        out += t.mid(at, end - at);
    }
    // The sheet with the final row also takes the text after the table; others just close the
    // table.
    if (last >= m_rows.size())
        out += t.mid(m_closeAt);
    else
        out += u"</table>";
    return out;
}

std::unique_ptr<QTextDocument> PagedPart::fitting(int from, int count, const QList<int>& continued) const
{
    std::unique_ptr<QTextDocument> doc = layoutPart(text(from, count, continued), m_base, m_sheet);
    if (doc->pageCount() > 1)
        doc.reset();
    return doc;
}

bool PagedPart::paginateTo(int index)
{
    const int n = int(m_rows.size());
    while (m_sheets.size() <= index && m_next < n) {
        const int from = m_next;
        const int remaining = n - from;
        // The most rows that fit: from the last sheet's count up or down.
        int lo = 0, hi = remaining + 1;
        // `lo` is the largest count known to fit, `hi` the smallest known not to, starting one
        // past the remaining rows. If 20 fits, 21 is tried next; if that fits too, 31, and once a
        // count fails the gap is halved. When a sheet holds as many rows as the one before, two
        // layouts settle it. This assumes that adding rows never makes a sheet shorter.
        int k = std::clamp(m_guess, 1, remaining);
        bool firstFit = false;
        std::unique_ptr<QTextDocument> best;
        for (int tries = 0; lo + 1 < hi; ++tries) {
            std::unique_ptr<QTextDocument> doc = fitting(from, k, m_active);
            const bool fit = doc != nullptr;
            if (fit)
                best = std::move(doc);
            if (tries == 0)
                firstFit = fit;
            (fit ? lo : hi) = k;
            if (lo + 1 >= hi)
                break;
            if (tries == 0)
                k = firstFit ? lo + 1 : hi - 1;
            else if (hi == remaining + 1)
                k = std::min(remaining, std::max(lo + 1, lo * 3 / 2));
            else
                k = (lo + hi) / 2;
        }
        if (lo == 0) {
            // Not even one row fits a sheet: that row on as many sheets as it takes.
            const int subs = std::max(layoutPart(text(from, 1, m_active), m_base, m_sheet)->pageCount(), 1);
            // Each page of the tall row becomes a cut with the same row and its own `sub`, so
            // m_sheets can grow past `index` here.
            for (int sub = 0; sub < subs; ++sub)
                m_sheets.append(Cut{from, 1, sub, m_active});
            m_lastCut.reset();
            lo = 1;
        } else {
            m_sheets.append(Cut{from, lo, 0, m_active});
            m_guess = lo;
            m_lastCut = std::move(best);
        }
        m_next = from + lo;
        // A span stays open while its end lies beyond m_next: row 10 with 8 rows is open at 15 and
        // closed at 18. The second loop adds spans begun on this sheet; those in m_active began
        // earlier, so none enters twice.
        QList<int> active;
        for (const int i : m_active)
            if (m_spans[i].row + m_spans[i].rows > m_next)
                active << i;
        auto span = std::lower_bound(m_spans.begin(), m_spans.end(), from,
                                     [](const Span& s, int row) { return s.row < row; });
        for (; span != m_spans.end() && span->row < m_next; ++span)
            if (span->row + span->rows > m_next)
                active << int(span - m_spans.begin());
        m_active = active;
    }
    return index < m_sheets.size();
}

std::unique_ptr<QTextDocument> PagedPart::sheet(int index, int* sub)
{
    if (!paginateTo(index))
        return nullptr;
    const Cut& cut = m_sheets[index];
    if (sub)
        *sub = cut.sub;
    // Handing the kept layout over empties m_lastCut, so asking for the same sheet again lays it
    // out anew.
    if (m_lastCut && index == m_sheets.size() - 1)
        return std::move(m_lastCut);
    return layoutPart(text(cut.from, cut.count, cut.continued), m_base, m_sheet);
}

// Cuts nothing itself: a sheet not cut yet gives {0, 0}. A row spread over several sheets is
// reported for each of them.
std::pair<int, int> PagedPart::rowsOn(int index) const
{
    if (index < 0 || index >= m_sheets.size())
        return {0, 0};
    return {m_sheets[index].from, m_sheets[index].count};
}

} // namespace reportview
