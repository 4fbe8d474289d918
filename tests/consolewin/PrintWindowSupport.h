#pragma once
// What the print window's tests share: the investigation result written as a file, the
// result folder emptied of pages, waiting for the window's workers, and reading PDF
// files back through poppler's tools.
#include "support/PrivateHome.h"
#include "console/ReportFixture.h"
#include "console/windows/PXPrintWindowController.h"
#include "data/PXUserDefaults.h"
#include "data/ResultFiles.h"
#include "support/ModalRun.h"
#include "support/TestTime.h"

#include <QDir>
#include <QPrinter>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace printwindow {

// The print panel's answer of a person who prints to the PDF file `pdf`.
inline std::function<bool(QPrinter*)> printTo(const QString& pdf)
{
    return [pdf](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    };
}

inline QString rstFolder()
{
    return PXUserDefaults::standardUserDefaults()->RSTFolderPath();
}

inline QString hrfFolder()
{
    return PXUserDefaults::standardUserDefaults()->HRFFolderPath();
}

// Removes every page and PDF an earlier test left in a folder.
inline void emptyFolder(const QString& folder)
{
    testsupport::requireInsidePrivateHome(folder);
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkpath(folder);
    dir.removeRecursively();
    QDir().mkpath(folder);
}

// An investigation result of `pcs` PCs, PC p with rows[p] history rows over 40
// programs (IDs in turn), as section text.
inline QString resultOf(const QList<int>& rows)
{
    const QString& fixture = reportfixture::kResult;
    const qsizetype base = fixture.indexOf(u"#BASEINFO_START");
    QString text = QStringLiteral("#HEADER_START\nScrutor2018.7\n#HEADER_END\n");
    text += fixture.mid(base, fixture.indexOf(u"#BASEINFO_END") - base) + QStringLiteral("#BASEINFO_END\n");
    text += QStringLiteral("#USERINFO_START\n");
    for (int p = 0; p < rows.size(); ++p)
        text += QStringLiteral("%1|부서%1|MAC-%1|사용자%1|Intel|macOS 13|0|10.0.0.%1|i7\n").arg(p);
    text += QStringLiteral("#USERINFO_END\n#SWLIST_START\n");
    for (int s = 0; s < 40; ++s)
        text += QStringLiteral("%1|1|%1|회사%1|프로그램 %1|10,000|1|-|상용|-|-|-|1\n").arg(s);
    text += QStringLiteral("#SWLIST_END\n#PCHISTORY_START\n");
    for (int p = 0; p < rows.size(); ++p)
        for (int r = 0; r < rows[p]; ++r)
            text += QStringLiteral("%1|%2|e|/|2024-01-01|SN-%3|2024-02-01\n").arg(p).arg(r % 40).arg(r);
    text += QStringLiteral("#PCHISTORY_END\n");
    return text;
}

// Runs the event loop until the window has nothing left to do.
inline bool waitIdle(PXPrintWindowController& window, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (window.isBusy() && clock.elapsed() < testtime::guardMs(timeoutMs))
        modalrun::spin(5);
    modalrun::spin(5); // completions posted at the very end
    return !window.isBusy();
}

// The output of a poppler tool on `pdf`, with `arguments` before the file.
inline QString poppler(const QString& tool, const QStringList& arguments, const QString& pdf)
{
    QProcess p;
    p.start(tool, arguments + QStringList{pdf, QStringLiteral("-")});
    if (!p.waitForFinished(testtime::guardMs(60000)))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF (or of one page). Spaces drawn in some fonts come back as control
// characters; they are read as spaces.
inline QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")}; // no joining of lines that end in "-"
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QString text = poppler(QStringLiteral("pdftotext"), args, pdf);
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != u'\n')
            c = u' ';
    return text;
}

// The same with every white space removed, for texts a PDF may space differently.
inline QString pdfLetters(const QString& pdf, int page = 0)
{
    QString text = pdfText(pdf, page);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

inline int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(testtime::guardMs(60000));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

inline QString pdfFonts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    p.waitForFinished(testtime::guardMs(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of the sheet the view shows, line by line as it is laid out.
inline QString viewText(PXPrintWindowController& window)
{
    return window.shownText();
}

// Every sheet of the page shown, one after another through the page control: their
// texts joined, and the pictures found on them.
struct AllSheets {
    QString text;
    QStringList images;
};
inline AllSheets allSheets(PXPrintWindowController& window)
{
    AllSheets all;
    QElapsedTimer clock;
    clock.start();
    while (!window.pageCountFinal() && clock.elapsed() < testtime::guardMs(120000))
        modalrun::spin(5);
    if (!window.pageCountFinal())
        ADD_FAILURE() << "the page count never became final";
    for (int page = 1; page <= window.pageCount(); ++page) {
        window.goToPage(page);
        if (!waitIdle(window))
            break;
        all.text += window.shownText() + u'\n';
        all.images += window.shownImages();
    }
    return all;
}

} // namespace printwindow
