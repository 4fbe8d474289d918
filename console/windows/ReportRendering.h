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
class QPrinter;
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

// Prints the parts on `printer`, each part starting a new sheet, the page filling the
// printer's paper within its margins. Call from a thread started by QThread (the layout
// uses timers; see runInQtThread). `progress` gets the number of parts printed so far.
// False when the printer could not be opened or a sheet not started, or when `stop` was
// set (the job is then aborted).
bool printParts(const QStringList& parts, const QUrl& base, QPrinter& printer, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress = {});

// Runs `work` on a thread of Qt's own and waits for it: for workers that lay out text.
void runInQtThread(const std::function<void()>& work);

} // namespace reportview
