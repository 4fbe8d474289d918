// The investigation-result form on a large result: N PCs (1,000 by default), 5,000
// programs and 300 history rows per PC (every PC holding 300 programs of a shared pool).
//   - open: the form reads the result (on its worker) until it is shown, against
//     FileRST opening the same file alone;
//   - exports: each export from the save panel's answer to its written file, against
//     HtmlExport::save writing a text of the same length;
//   - save: the form's save of the result (a copy written on a worker), against
//     FileRST saving it on the main thread (what holds a GUI thread that writes);
//   - stalls: the longest gap between two turns of the GUI thread (a 1 ms heartbeat)
//     while the form opens, switches views, selects a PC and a program, exports and
//     saves.
//   - sorts: each header click of the two views' tables (the lower list by a user or
//     software column, which regroups the history, and by a history column; the upper
//     table), at 1,000 PCs and on a result of 75,000 programs: the longest GUI stall
//     and the time until the new order is shown, against the same sort of the table
//     alone on the main thread (what a GUI thread that sorts is held for);
//   - the merged-list form with 75,000 programs on 1,000 PCs: sorting its program
//     table and its PC list, and "결과 작성" (the default ticks) until the new result
//     is shown in a result form, against the same sorts and writing the result alone
//     on the main thread, and against the GUI idle while a thread writes it.
// Every figure comes from a process of its own, so its peak memory is its own.
//
//   bench_console_rst [rounds=3] [pcs=1000] [programs=75000]
//
// Goals: the form opens within 2x of FileRST alone; each export within 3x of the plain
// save; the GUI thread never stalls more than 100 ms. Run it offscreen and under Xvfb
// (QT_QPA_PLATFORM=xcb xvfb-run -a ...).
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "console/ResultWriter.h"
#include "console/TlsDocument.h"
#include "console/RstExport.h"
#include "console/windows/PXRSTFormViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/HtmlExport.h"
#include "platform/ui/DialogService.h"
#include "support/PrivateHome.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QStackedLayout>
#include <QWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

int kUsers = 1000;
constexpr int kPerUser = 300;
int kPrograms = 75000;
constexpr int kLargeUsers = 1000;
constexpr int kPcsPerProgram = 2;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

using benchgui::spinUntil;

// Turns the event loop for `ms`, so the heartbeat ticks after the work just measured
// (a stall counts once the next tick has come).
void settle(int ms = 30)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The result: the pool's products as programs, every PC with 300 of them.
bool generate(const QString& path)
{
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    FileRST rst;
    const QString tab = QStringLiteral("\t");
    for (int u = 0; u < kUsers; ++u)
        rst.m_pUserInfo.add(QStringLiteral("%1\t부서 %2\tMAC-%1\t사용자 %1\tIntel\tmacOS 14\t%3\t10.0.%4.%5<br>\ti7")
                                .arg(u)
                                .arg(u % 40)
                                .arg(u % 2)
                                .arg(u / 250)
                                .arg(u % 250),
                            tab);
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> pick(0, benchhrf::kPool - 1);
    std::vector<int> installs(products.size(), 0);
    QList<QStringList> history;
    history.reserve(kUsers * kPerUser);
    for (int u = 0; u < kUsers; ++u) {
        for (int k = 0; k < kPerUser; ++k) {
            const int p = pick(random);
            ++installs[size_t(p)];
            history.append({QString::number(u), QString::number(p), products[size_t(p)].exeFile,
                            QStringLiteral("/Applications/%1").arg(products[size_t(p)].originalFile),
                            QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("SN-%1-%2").arg(u).arg(k),
                            QStringLiteral("2024-02-01")});
        }
    }
    for (size_t p = 0; p < products.size(); ++p) {
        const benchhrf::Product& d = products[p];
        rst.m_pSWList.add(QStringList{QString::number(p), d.gubun, d.dbId, d.dispCompany, d.dispProduct, d.price,
                                      QString::number(installs[p]), QStringLiteral("-"), d.swType, QStringLiteral("-"),
                                      QStringLiteral("-"), QStringLiteral("-"), QString::number(installs[p] / 2)});
    }
    for (const QStringList& h : history)
        rst.m_pPCHistory.add(h);
    return rst.saveAsFileName(path, true);
}

// A merged list of kPrograms programs, each found on two of 1,000 PCs, and the
// investigation result written from it with every program ticked.
bool generateLarge(const QString& tlsPath, const QString& rstPath)
{
    FileTLS tls;
    const QString tab = QStringLiteral("\t");
    for (int u = 0; u < kLargeUsers; ++u)
        tls.m_pUserInfo.add(QStringLiteral("%1\t부서 %2\tMAC-%1\t사용자 %1\tIntel\tmacOS 14\t%3\t10.1.%4.%5\ti7")
                                .arg(u)
                                .arg(u % 40)
                                .arg(u % 2)
                                .arg(u / 250)
                                .arg(u % 250),
                            tab);
    std::mt19937 random(20240502);
    std::uniform_int_distribution<int> pickUser(0, kLargeUsers - 1);
    QHash<QString, bool> ticks;
    for (int p = 0; p < kPrograms; ++p) {
        const QString id = QString::number(p);
        tls.m_pSWList.add(QStringList{id, p % 10 == 0 ? QStringLiteral("2") : QStringLiteral("1"),
                                      QString::number(100000 + p), QStringLiteral("회사 %1").arg(p % 997),
                                      QStringLiteral("프로그램 %1").arg((p * 7919) % kPrograms), QStringLiteral("0"),
                                      QString::number(kPcsPerProgram), p % 500 == 0 ? QStringLiteral("OS") : QStringLiteral("-"),
                                      p % 3 == 0 ? QStringLiteral("2") : QStringLiteral("0"), QStringLiteral("-"),
                                      QStringLiteral("-"), QStringLiteral("-")});
        ticks.insert(id, true);
        for (int k = 0; k < kPcsPerProgram; ++k)
            tls.m_pPCHistory.add(QStringList{QString::number(pickUser(random)), id,
                                             QStringLiteral("Prog%1.app").arg(p), QStringLiteral("/Applications/Prog%1.app").arg(p),
                                             QStringLiteral("2024-02-01"), QStringLiteral("SN-%1-%2").arg(p).arg(k),
                                             QStringLiteral("2024-01-01 10:00:00")});
    }
    if (!tls.saveAsFileName(tlsPath, true))
        return false;
    const std::unique_ptr<FileRST> rst = resultwriter::write(tls.m_pUserInfo, tls.m_pSWList, tls.m_pPCHistory, ticks);
    return rst && rst->saveAsFileName(rstPath, true);
}

// Answers every save panel with the next path and every alert with its first button.
class BenchDialogs : public platform::ui::DialogService {
public:
    BenchDialogs() { platform::ui::setDialogService(this); }
    ~BenchDialogs() override { platform::ui::setDialogService(nullptr); }
    int runAlert(const platform::ui::Alert& alert, QWidget*) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(alert.message));
        return platform::ui::kAlertFirstButtonReturn;
    }
    void beginSheet(const platform::ui::Alert& alert, QWidget*, std::function<void(int)> completion) override
    {
        std::fprintf(stderr, "sheet: %s\n", qPrintable(alert.message));
        QTimer::singleShot(0, [completion] { completion(platform::ui::kAlertFirstButtonReturn); });
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return savePath; }
    int runModalWindow(QWidget*, int closeAnswer) override { return closeAnswer; }
    void stopModal(QWidget*, int) override {}
    QString savePath;
};

// ---- the measurements, each in a process of its own -----------------------------------

// FileRST alone, on the main thread or (as the form reads it) on a thread of its own.
int fileOpen(const QString& path, bool onThread)
{
    FileRST rst;
    bool read = false;
    QElapsedTimer t;
    t.start();
    if (onThread)
        std::thread([&] { read = rst.openWithFileName(path, true); }).join();
    else
        read = rst.openWithFileName(path, true);
    const double ms = msSince(t);
    if (!read)
        return 1;
    const double peak = benchhrf::peakMiB();
    // The orders the form puts the tables in, for the record.
    t.restart();
    rst.m_pSWList.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GUBUN"), true);
    rst.m_pUserInfo.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), true);
    rst.m_pPCHistory.sortByFieldName(QStringLiteral("SW_ID"), QStringLiteral("USER_ID"), true);
    const double sort = msSince(t);
    // What a GUI thread that writes the result itself is held for.
    t.restart();
    if (!rst.saveAsFileName(path + QStringLiteral(".saved"), true))
        return 1;
    std::printf("open=%.1f sort=%.1f saveMain=%.1f peak=%.1f history=%lld\n", ms, sort, msSince(t), peak,
                (long long)rst.m_pPCHistory.getCount());
    return 0;
}

// The builders alone, without the form: text, then the save.
int buildAlone(const QString& path, const QString& folder)
{
    FileRST rst;
    if (!rst.openWithFileName(path, true))
        return 1;
    const rstexport::Snapshot snapshot{rst.m_pSWList, rst.m_pUserInfo, rst.m_pPCHistory};
    QElapsedTimer t;
    t.start();
    const HtmlExport sw = rstexport::bySoftware(snapshot);
    const double buildSW = msSince(t);
    t.restart();
    if (!sw.save(folder + QStringLiteral("/alone-sw.xls")))
        return 1;
    const double saveSW = msSince(t);
    t.restart();
    const HtmlExport pc = rstexport::byPC(snapshot);
    const double buildPC = msSince(t);
    // Written as built, as the form writes them.
    t.restart();
    if (!rstexport::saveBySoftware(snapshot, folder + QStringLiteral("/alone-sw-streamed.xls")))
        return 1;
    const double streamSW = msSince(t);
    t.restart();
    if (!rstexport::saveByPC(snapshot, folder + QStringLiteral("/alone-pc-streamed.xls")))
        return 1;
    const double streamPC = msSince(t);
    std::printf("buildSW=%.1f saveSW=%.1f buildPC=%.1f streamSW=%.1f streamPC=%.1f\n", buildSW, saveSW, buildPC,
                streamSW, streamPC);
    return 0;
}

int plainSave(const QString& folder, qsizetype length, bool onThread)
{
    // A text of the export's length and a similar mix of markup and Korean.
    const QString unit = QStringLiteral("<td>제품 1234</td><td>/Applications/Product1234.app</td>");
    QString text;
    text.reserve(length);
    while (text.size() + unit.size() <= length)
        text += unit;
    text += QString(length - text.size(), u'x');
    HtmlExport e;
    e.raw(text);
    text.clear();
    QElapsedTimer t;
    t.start();
    bool saved = false;
    if (onThread)
        std::thread([&] { saved = e.save(folder + QStringLiteral("/plain.xls")); }).join();
    else
        saved = e.save(folder + QStringLiteral("/plain.xls"));
    if (!saved)
        return 1;
    std::printf("save=%.1f peak=%.1f\n", msSince(t), benchhrf::peakMiB());
    return 0;
}

int form(const QString& path, const QString& folder)
{
    BenchDialogs dialogs;
    benchgui::Heartbeat beat;
    std::map<std::string, double> figures;

    // The console is up before a document opens: its window on screen, showing a tab
    // (here a new, empty result), fonts and window loaded. The result opens in a tab of
    // that window, as the document tabs show their forms.
    QWidget window;
    window.resize(1200, 800);
    auto* tabs = new QStackedLayout(&window);
    auto* running = new PXRSTFormViewController(std::nullopt, &window);
    tabs->addWidget(running);
    window.show();
    spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    window.repaint();

    // The baseline of the stalls: the GUI thread idle while a thread of its own does
    // what the form's reader does (FileRST reads the file, the three sorts); what it
    // measures is what that work costs a GUI thread that does nothing.
    {
        std::atomic<bool> done{false};
        beat.start();
        std::thread reader([&] {
            FileRST alone;
            alone.openWithFileName(path, true);
            alone.m_pSWList.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GUBUN"), true);
            alone.m_pUserInfo.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), true);
            alone.m_pPCHistory.sortByFieldName(QStringLiteral("SW_ID"), QStringLiteral("USER_ID"), true);
            done = true;
        });
        spinUntil([&] { return done.load(); });
        reader.join();
        figures["idleStall"] = beat.longestMs();
    }

    // Open: from the form's creation to its tables shown.
    beat.start();
    QElapsedTimer t;
    t.start();
    auto* viewPointer = new PXRSTFormViewController(path, &window);
    PXRSTFormViewController& view = *viewPointer;
    tabs->addWidget(viewPointer);
    tabs->setCurrentWidget(viewPointer);
    if (!spinUntil([&] { return !view.isLoading(); }) || !view.rst())
        return 1;
    window.repaint();
    figures["open"] = msSince(t);
    figures["openStall"] = beat.longestMs();
    figures["openPeak"] = benchhrf::peakMiB();

    // Views and selections.
    beat.start();
    t.restart();
    view.selectTableType(1);
    view.BaseTableView()->selectRow(10);
    QCoreApplication::processEvents();
    view.repaint();
    view.selectTableType(0);
    view.BaseTableView()->selectRow(20);
    QCoreApplication::processEvents();
    view.repaint();
    figures["views"] = msSince(t);
    figures["viewStall"] = beat.longestMs();

    // The two exports.
    int ended = 0;
    bool allSaved = true;
    QObject::connect(&view, &PXRSTFormViewController::exportEnded, [&](bool saved) {
        ++ended;
        allSaved = allSaved && saved;
    });
    beat.start();
    for (const bool byPC : {false, true}) {
        view.selectTableType(byPC ? 1 : 0);
        dialogs.savePath = folder + (byPC ? QStringLiteral("/pc.xls") : QStringLiteral("/sw.xls"));
        const int before = ended;
        t.restart();
        view.exportExels();
        if (!spinUntil([&] { return ended > before; }))
            return 1;
        figures[byPC ? "exportPC" : "exportSW"] = msSince(t);
        figures[byPC ? "bytesPC" : "bytesSW"] = double(QFileInfo(dialogs.savePath).size());
    }
    figures["exportStall"] = beat.longestMs();
    if (!allSaved)
        return 1;

    // The save: a copy of the tables written on a worker while the GUI thread turns.
    beat.start();
    t.restart();
    if (!view.saveCurrentFileWithFilePath(folder + QStringLiteral("/saved.rst")))
        return 1;
    figures["save"] = msSince(t);
    figures["saveStall"] = beat.longestMs();
    beat.stop();
    figures["peak"] = benchhrf::peakMiB();
    for (const auto& [key, value] : figures)
        std::printf("%s=%.1f ", key.c_str(), value);
    std::printf("\n");
    return 0;
}

// ---- sorts ------------------------------------------------------------------------------

struct Click {
    const char* name;
    int view; // 0 by software, 1 by PC
    bool upper;
    const char* column;
};
const Click kClicks[] = {
    {"swLowerUser", 0, false, "USER_NAME"},    {"swLowerHistory", 0, false, "PATH"},
    {"swUpper", 0, true, "PRODUCT"},           {"pcLowerSoftware", 1, false, "COMPANY"},
    {"pcLowerHistory", 1, false, "EXE_FILE"},  {"pcUpper", 1, true, "USER_NAME"},
};

void printFigures(const std::map<std::string, double>& figures)
{
    for (const auto& [key, value] : figures)
        std::printf("%s=%.1f ", key.c_str(), value);
    std::printf("\n");
}

// Each header click of the result form, from the click until the new order is shown.
int sorts(const QString& path)
{
    BenchDialogs dialogs;
    benchgui::Heartbeat beat;
    std::map<std::string, double> figures;
    QWidget window;
    window.resize(1366, 768);
    auto* tabs = new QStackedLayout(&window);
    auto* view = new PXRSTFormViewController(path, &window);
    tabs->addWidget(view);
    window.show();
    if (!spinUntil([&] { return !view->isLoading(); }) || !view->rst())
        return 1;
    window.repaint();
    for (const Click& click : kClicks) {
        view->selectTableType(click.view);
        if (view->isHiddenOptionalView())
            view->openOptionalView();
        view->BaseTableView()->selectRow(0);
        QCoreApplication::processEvents();
        window.repaint();
        const rsttables::Side side = click.upper ? rsttables::Side::Upper : rsttables::Side::Lower;
        const QList<rsttables::Column>& columns = rsttables::columns(rsttables::View(click.view), side);
        int column = -1;
        for (int c = 0; c < columns.size(); ++c)
            column = columns.at(c).identifier == QLatin1String(click.column) ? c : column;
        QTableView* table = click.upper ? view->BaseTableView() : view->optionalTableView();
        beat.start();
        QElapsedTimer t;
        t.start();
        emit table->horizontalHeader()->sectionClicked(column);
        QCoreApplication::processEvents();
        window.repaint();
        figures[std::string("t_") + click.name] = msSince(t);
        settle();
        figures[std::string("s_") + click.name] = beat.longestMs();
        beat.stop();
    }
    figures["peak"] = benchhrf::peakMiB();
    printFigures(figures);
    return 0;
}

// The same sorts of the tables alone, on the main thread.
int sortsAlone(const QString& path)
{
    FileRST rst;
    if (!rst.openWithFileName(path, true))
        return 1;
    std::map<std::string, double> figures;
    const auto time = [&](const char* name, const std::function<void()>& sort) {
        QElapsedTimer t;
        t.start();
        sort();
        figures[std::string("t_") + name] = msSince(t);
    };
    time("swLowerUser", [&] {
        rst.m_pUserInfo.sortByFieldName(QStringLiteral("USER_NAME"), true);
        rst.sortPCHistoryWithUserID();
    });
    time("swLowerHistory", [&] { rst.m_pPCHistory.sortByFieldName(QStringLiteral("PATH"), true); });
    time("swUpper", [&] { rst.m_pSWList.sortByFieldName(QStringLiteral("PRODUCT"), true); });
    time("pcLowerSoftware", [&] {
        rst.m_pSWList.sortByFieldName(QStringLiteral("COMPANY"), true);
        rst.sortPCHistoryWithSWID();
    });
    time("pcLowerHistory", [&] { rst.m_pPCHistory.sortByFieldName(QStringLiteral("EXE_FILE"), true); });
    time("pcUpper", [&] {
        rst.m_pUserInfo.sortByFieldName(QStringLiteral("USER_NAME"), true);
        rst.sortPCHistoryWithUserID();
    });
    figures["peak"] = benchhrf::peakMiB();
    printFigures(figures);
    return 0;
}

// Opens each new result in a result form, as the document tabs do.
class OpenInForm : public PXFormViewControllerDelegate {
public:
    explicit OpenInForm(QStackedLayout* tabs) : m_tabs(tabs) {}
    void formViewController_needSave(PXFormViewController*, bool) override {}
    void formViewController_saveWithPath(PXFormViewController*, const std::optional<QString>&) override {}
    void tlsFormViewController(PXFormViewController*, std::unique_ptr<FileRST> result) override
    {
        auto* form = new PXRSTFormViewController(std::nullopt);
        form->setRSTFile(std::move(result));
        form->setNeedSave(true);
        m_tabs->addWidget(form);
        m_tabs->setCurrentWidget(form);
        opened = form;
    }
    PXRSTFormViewController* opened = nullptr;

private:
    QStackedLayout* m_tabs;
};

// The merged-list form: sorting its program table and its PC list, then "결과 작성"
// until the result is shown in a result form.
int tlsForm(const QString& path)
{
    BenchDialogs dialogs;
    benchgui::Heartbeat beat;
    std::map<std::string, double> figures;
    QWidget window;
    window.resize(1366, 768);
    auto* tabs = new QStackedLayout(&window);
    OpenInForm delegate(tabs);
    auto* form = new PXTLSFormViewController(path);
    form->setDelegate(&delegate);
    tabs->addWidget(form);
    window.show();
    if (!spinUntil([&] { return !form->isLoading(); }) || !form->document())
        return 1;
    window.repaint();

    beat.start();
    QElapsedTimer t;
    t.start();
    // As a header click does (sortByColumn would sort twice).
    form->BaseTableView()->horizontalHeader()->setSortIndicator(4, Qt::AscendingOrder); // PRODUCT
    spinUntil([&] { return !form->isSortingPcList(); });
    window.repaint();
    figures["t_tlsSoftware"] = msSince(t);
    settle();
    figures["s_tlsSoftware"] = beat.longestMs();

    form->openOptionalView();
    form->BaseTableView()->selectRow(0);
    QCoreApplication::processEvents();
    beat.start();
    t.restart();
    form->optionalTableView()->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder); // USER_NAME
    spinUntil([&] { return !form->isSortingPcList(); });
    window.repaint();
    figures["t_tlsPcList"] = msSince(t);
    settle();
    figures["s_tlsPcList"] = beat.longestMs();

    bool handed = false;
    QObject::connect(form, &PXTLSFormViewController::resultHandedOver, [&] { handed = true; });
    beat.start();
    t.restart();
    form->writeResult();
    if (!spinUntil([&] { return handed; }) || !delegate.opened)
        return 1;
    // The result form puts the result in its order (on its worker, where it does so).
    if (!spinUntil([&] { return !delegate.opened->isLoading(); }) || !delegate.opened->rst())
        return 1;
    window.repaint();
    figures["t_write"] = msSince(t);
    settle();
    figures["s_write"] = beat.longestMs();
    figures["programs"] = double(delegate.opened->rst()->m_pSWList.getCount());
    beat.stop();
    figures["peak"] = benchhrf::peakMiB();
    printFigures(figures);
    std::fflush(stdout);
    std::_Exit(0);
}

// The merged list's sorts and the result written alone, on the main thread; and the
// longest stall of an idle window while a thread writes the result.
int tlsAlone(const QString& path, bool idle)
{
    std::map<std::string, double> figures;
    std::unique_ptr<TlsDocument> doc = TlsDocument::open(path);
    if (!doc)
        return 1;
    if (idle) {
        QWidget window;
        window.resize(1366, 768);
        window.show();
        benchgui::Heartbeat beat;
        beat.start();
        std::atomic<bool> done{false};
        std::thread writer([&] {
            doc->writeResult();
            done = true;
        });
        spinUntil([&] { return done.load(); });
        writer.join();
        figures["idleStall"] = beat.longestMs();
        printFigures(figures);
        return 0;
    }
    QElapsedTimer t;
    t.start();
    doc->sortSoftware(QStringLiteral("PRODUCT"), true);
    figures["t_tlsSoftware"] = msSince(t);
    t.restart();
    doc->sortPcList(QStringLiteral("USER_NAME"), true);
    figures["t_tlsPcList"] = msSince(t);
    t.restart();
    const std::unique_ptr<FileRST> result = doc->writeResult();
    figures["t_write"] = msSince(t);
    figures["peak"] = benchhrf::peakMiB();
    printFigures(figures);
    return result ? 0 : 1;
}

// Runs one measurement in a fresh process; its "key=value" figures.
std::map<std::string, double> measure(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    std::map<std::string, double> out;
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "measurement %s failed\n", qPrintable(args.join(u' ')));
        return out;
    }
    for (const QString& pair : QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList kv = pair.trimmed().split(u'=');
        if (kv.size() == 2)
            out[kv.at(0).toStdString()] = kv.at(1).toDouble();
    }
    return out;
}

// Keeps the lowest of each time and the highest of each stall and peak.
void keepBest(std::map<std::string, double>& best, const std::map<std::string, double>& run)
{
    for (const auto& [key, value] : run) {
        const bool higherIsWorse = key.find("Stall") != std::string::npos || key.rfind("s_", 0) == 0 || key == "peak";
        auto it = best.find(key);
        if (it == best.end())
            best[key] = value;
        else if (higherIsWorse)
            it->second = std::max(it->second, value);
        else
            it->second = std::min(it->second, value);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        const std::string mode = argv[2];
        if (mode == "form") {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            qInstallMessageHandler(quiet);
            return form(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        }
        if (mode == "sorts" || mode == "tlsform" || mode == "tlsidle") {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            qInstallMessageHandler(quiet);
            if (mode == "sorts")
                return sorts(QString::fromLocal8Bit(argv[3]));
            if (mode == "tlsform")
                return tlsForm(QString::fromLocal8Bit(argv[3]));
            return tlsAlone(QString::fromLocal8Bit(argv[3]), true);
        }
        QCoreApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        if (mode == "open" || mode == "openthread")
            return fileOpen(QString::fromLocal8Bit(argv[3]), mode == "openthread");
        if (mode == "sortsalone")
            return sortsAlone(QString::fromLocal8Bit(argv[3]));
        if (mode == "tlsalone")
            return tlsAlone(QString::fromLocal8Bit(argv[3]), false);
        // The result alone, for a profiler: --child generate FILE [pcs]
        if (mode == "generate") {
            kUsers = argc > 4 ? std::max(1, std::atoi(argv[4])) : kUsers;
            return generate(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
        }
        if (mode == "build")
            return buildAlone(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        if (mode == "save" || mode == "savethread")
            return plainSave(QString::fromLocal8Bit(argv[3]), qsizetype(std::atoll(argv[4])), mode == "savethread");
        return 2;
    }

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    kUsers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    kPrograms = argc > 3 ? std::max(1, std::atoi(argv[3])) : 75000;
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QString path = home.path() + QStringLiteral("/bench.rst");
    if (!generate(path)) {
        std::fprintf(stderr, "cannot write the result\n");
        return 1;
    }

    const QString largeList = home.path() + QStringLiteral("/large.tls");
    const QString largeResult = home.path() + QStringLiteral("/large.rst");
    if (!generateLarge(largeList, largeResult)) {
        std::fprintf(stderr, "cannot write the large list\n");
        return 1;
    }
    std::map<std::string, double> sortsForm, sortsBase, largeForm, largeBase, tls, tlsBase, tlsIdle;
    std::map<std::string, double> open, openThread, form, saveSW, savePC, saveSWThread, savePCThread, alone;
    for (int r = 0; r < rounds; ++r) {
        keepBest(open, measure({QStringLiteral("open"), path}));
        keepBest(openThread, measure({QStringLiteral("openthread"), path}));
        keepBest(alone, measure({QStringLiteral("build"), path, home.path()}));
        const std::map<std::string, double> f = measure({QStringLiteral("form"), path, home.path()});
        if (f.empty())
            return 1;
        keepBest(form, f);
        const QString lengthSW = QString::number(qlonglong(f.at("bytesSW") - 2) / 2);
        const QString lengthPC = QString::number(qlonglong(f.at("bytesPC") - 2) / 2);
        keepBest(saveSW, measure({QStringLiteral("save"), home.path(), lengthSW}));
        keepBest(savePC, measure({QStringLiteral("save"), home.path(), lengthPC}));
        keepBest(saveSWThread, measure({QStringLiteral("savethread"), home.path(), lengthSW}));
        keepBest(savePCThread, measure({QStringLiteral("savethread"), home.path(), lengthPC}));
        keepBest(sortsForm, measure({QStringLiteral("sorts"), path}));
        keepBest(sortsBase, measure({QStringLiteral("sortsalone"), path}));
        keepBest(largeForm, measure({QStringLiteral("sorts"), largeResult}));
        keepBest(largeBase, measure({QStringLiteral("sortsalone"), largeResult}));
        keepBest(tls, measure({QStringLiteral("tlsform"), largeList}));
        keepBest(tlsBase, measure({QStringLiteral("tlsalone"), largeList}));
        keepBest(tlsIdle, measure({QStringLiteral("tlsidle"), largeList}));
    }
    std::printf("investigation result of %d PCs, %d programs, %.0f history rows (%.1f MiB file); best of %d rounds, "
                "platform %s\n",
                kUsers, benchhrf::kPool, open["history"], double(QFileInfo(path).size()) / 1048576.0, rounds,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    std::printf("%-34s %10s %12s %8s %10s\n", "", "ms", "baseline ms", "ratio", "peak MiB");
    std::printf("%-34s %10.1f %12.1f %7.2fx %10.1f   (baseline: FileRST alone, peak %.1f MiB: %.2fx; whole run %.1f MiB)\n",
                "open in the form", form["open"], open["open"], form["open"] / open["open"], form["openPeak"], open["peak"],
                form["openPeak"] / open["peak"], form["peak"]);
    std::printf("%-34s %10.1f %12.1f %7.2fx %10s   (baseline: FileRST alone on a thread, as the form reads it)\n",
                "", form["open"], openThread["open"], form["open"] / openThread["open"], "");
    std::printf("%-34s %10.1f   (the three orders the form reads the tables in)\n", "sorting after FileRST's open",
                open["sort"]);
    std::printf("%-34s %10.1f %12.1f %7.2fx %10s   (%.1f MiB file; baseline: HtmlExport::save, peak %.1f MiB)\n",
                "export by software", form["exportSW"], saveSW["save"], form["exportSW"] / saveSW["save"], "",
                form["bytesSW"] / 1048576.0, saveSW["peak"]);
    std::printf("%-34s %10.1f %12.1f %7.2fx %10s   (%.1f MiB file; baseline: HtmlExport::save, peak %.1f MiB)\n",
                "export by PC", form["exportPC"], savePC["save"], form["exportPC"] / savePC["save"], "",
                form["bytesPC"] / 1048576.0, savePC["peak"]);
    std::printf("%-34s %10s %12.1f %7.2fx %10s   (baseline: the same save on a thread, as the export runs)\n", "",
                "", saveSWThread["save"], form["exportSW"] / saveSWThread["save"], "");
    std::printf("%-34s %10s %12.1f %7.2fx %10s   (by PC)\n", "", "", savePCThread["save"],
                form["exportPC"] / savePCThread["save"], "");
    std::printf("%-34s %10.1f / %.1f ms (by software: text / save), %.1f ms (by PC: text); written as built: "
                "%.1f / %.1f ms\n",
                "the builders alone", alone["buildSW"], alone["saveSW"], alone["buildPC"], alone["streamSW"],
                alone["streamPC"]);
    std::printf("%-34s %10.1f %12.1f   longest GUI stall %.1f ms (baseline: FileRST's save on the main thread "
                "holds it %.1f ms)\n",
                "save (copy written on a worker)", form["save"], open["saveMain"], form["saveStall"], open["saveMain"]);
    std::printf("longest GUI stall: opening %.1f ms, switching views and selecting %.1f ms (%.1f ms in all), "
                "exporting %.1f ms, saving %.1f ms; baseline: %.1f ms with the GUI idle while a thread reads and "
                "sorts the file\n",
                form["openStall"], form["viewStall"], form["views"], form["exportStall"], form["saveStall"],
                form["idleStall"]);
    const auto sortLines = [](const char* title, std::map<std::string, double>& f, std::map<std::string, double>& b) {
        std::printf("%s (peak %.1f MiB; baseline peak %.1f MiB)\n", title, f["peak"], b["peak"]);
        std::printf("  %-30s %12s %12s %22s\n", "", "GUI stall ms", "shown in ms", "baseline: alone ms");
        for (const Click& click : kClicks) {
            const std::string n = click.name;
            std::printf("  %-30s %12.1f %12.1f %22.1f\n", (std::string(click.view ? "by PC, " : "by software, ")
                                                          + (click.upper ? "upper by " : "lower by ") + click.column)
                                                             .c_str(),
                        f["s_" + n], f["t_" + n], b["t_" + n]);
        }
    };
    sortLines("sorts of the result form at this size (baseline: the same sort of the tables alone on the main "
              "thread)",
              sortsForm, sortsBase);
    char largeTitle[160];
    std::snprintf(largeTitle, sizeof largeTitle, "sorts of the result form with %d programs, %d history rows",
                  kPrograms, kPrograms * kPcsPerProgram);
    sortLines(largeTitle, largeForm, largeBase);
    std::printf("merged list of %d programs (peak %.1f MiB; baseline peak %.1f MiB)\n", kPrograms, tls["peak"],
                tlsBase["peak"]);
    std::printf("  %-30s %12s %12s %22s\n", "", "GUI stall ms", "done in ms", "baseline: alone ms");
    std::printf("  %-30s %12.1f %12.1f %22.1f\n", "sort of the programs", tls["s_tlsSoftware"], tls["t_tlsSoftware"],
                tlsBase["t_tlsSoftware"]);
    std::printf("  %-30s %12.1f %12.1f %22.1f\n", "sort of the PC list", tls["s_tlsPcList"], tls["t_tlsPcList"],
                tlsBase["t_tlsPcList"]);
    std::printf("  %-30s %12.1f %12.1f %22.1f   (%.0f programs written; idle GUI while a thread writes: %.1f ms "
                "stall)\n",
                "result written and shown", tls["s_write"], tls["t_write"], tlsBase["t_write"], tls["programs"],
                tlsIdle["idleStall"]);
    double sortStall = 0;
    for (const auto* f : {&sortsForm, &largeForm, &tls})
        for (const auto& [key, value] : *f)
            if (key.rfind("s_", 0) == 0)
                sortStall = std::max(sortStall, value);
    std::printf("goal: no sort or result writing stalls the GUI above 100 ms (%s, longest %.1f ms)\n",
                sortStall <= 100 ? "met" : "missed", sortStall);
    std::printf("goals: open within 2x (%s) and 2x the memory (%s), exports within 3x (%s), no stall above 100 ms (%s)\n",
                form["open"] <= 2 * open["open"] ? "met" : "missed", form["openPeak"] <= 2 * open["peak"] ? "met" : "missed",
                form["exportSW"] <= 3 * saveSW["save"] && form["exportPC"] <= 3 * savePC["save"] ? "met" : "missed",
                std::max({form["openStall"], form["viewStall"], form["exportStall"], form["saveStall"]}) <= 100 ? "met"
                                                                                                                : "missed");
    return 0;
}
