#include "console/windows/ReportRendering.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QThread>

#include <memory>

namespace reportview {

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
    doc->moveToThread(thread);
    return doc;
}

bool printParts(const QStringList& parts, const QUrl& base, QPrinter& printer, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Laid out as a screen shows it (96 dots per inch), then drawn scaled to the
    // printer's resolution: the sheet looks like the view, and text keeps the room the
    // page gives it.
    QImage screen(1, 1, QImage::Format_ARGB32);
    screen.setDotsPerMeterX(qRound(96 / 0.0254));
    screen.setDotsPerMeterY(qRound(96 / 0.0254));
    const qreal scale = qreal(printer.logicalDpiX()) / screen.logicalDpiX();
    const QSizeF sheet(printer.width() / scale, printer.height() / scale);
    bool first = true;
    int done = 0;
    for (const QString& part : parts) {
        if (stop.load()) {
            printer.abort();
            return false;
        }
        QTextDocument doc;
        doc.setBaseUrl(base);
        doc.setHtml(forTextDocument(part));
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        layout->setPaintDevice(&screen);
        doc.setPageSize(sheet);
        const int sheets = doc.pageCount();
        for (int p = 0; p < sheets; ++p) {
            if (stop.load()) {
                printer.abort();
                return false;
            }
            if (!first && !printer.newPage()) {
                painter.end();
                return false;
            }
            first = false;
            const QRectF clip(0, p * sheet.height(), sheet.width(), sheet.height());
            painter.save();
            painter.scale(scale, scale);
            painter.translate(0, -clip.top());
            painter.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            layout->draw(&painter, context);
            painter.restore();
        }
        if (progress)
            progress(++done);
    }
    return painter.end();
}

void runInQtThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace reportview
