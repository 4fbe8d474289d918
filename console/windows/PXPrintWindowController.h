#pragma once
// The print window of one investigation result: a list of report types, nine column
// switches, the chosen report written as a page into the result folder, shown and
// printed, one report at a time or all of them in a row. The result is read once, on a
// worker; pages are built, written, laid out and printed on workers too, so the window
// never freezes however large the result. The view is a print preview: one printed
// sheet at a time, with a page control.
#include "console/ReportPage.h"
#include "console/windows/PXSelectSWWindowController.h"
#include "console/windows/SheetPreview.h"
#include "platform/Worker.h"

#include <QComboBox>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileRST;
class QCheckBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

// The report type list: it says when its list is about to open and when it has closed.
// A list closes before its choice takes effect, so "closed" is told once the choice is
// made (whoever handles `activated` calls `finishDismiss` first), or on the next turn of
// the event loop when the list closed without a choice.
class PrintTypeComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;
    void finishDismiss();
signals:
    void willPopUp();
    void willDismiss();

private:
    bool m_dismissing = false;
};

class PXPrintWindowController : public QWidget, public SelectSWDelegate {
    Q_OBJECT
public:
    explicit PXPrintWindowController(QWidget* parent = nullptr);
    ~PXPrintWindowController() override;

    // Full path of the investigation result; set before the window loads.
    void setRSTFileName(const QString& path);
    const QString& RSTFileName() const { return m_rstFileName; }
    // Loads the window and runs it application-modal through the dialog service.
    void run();
    // Loading: the type list, the saved states and the type 0 boxes in their load layout;
    // the result is read on a worker, then the usage-by-software page is built ("결과
    // 파일을 열 수 없습니다." first when the result cannot be read).
    void windowDidLoad();

    // The type list's delegate.
    void comboBoxWillPopUp();
    void comboBoxWillDismiss();
    // The boxes take the type's titles, visibility and layout, then its page is built.
    // Indices 2 to 7 build the pages the list does not offer.
    void selectPrintType(int index);
    // Box `box` (1 to 9) was clicked.
    void pressCheckBtn(int box);
    void pressPrint();
    void pressPrintAll();
    // The stop control shown while printing: the print stops, its output is removed; a
    // print-all goes on with its next report.
    void stopPrinting();
    void pressClose();
    // Pages nothing in the window offers.
    void createHtmlType_0();
    void MakeHtmlInvestigationReport();
    // The software picker's answer: the programs left unticked.
    void selectSW(const QList<int>& unticked) override;

    // For tests: called on the page worker each time a part of a page built part by
    // part has been handed to the preview (its index), before the build goes on.
    static void setPartHandedHook(std::function<void(int)> hook);
    // For tests: called on the page worker each time parts of a page are to be spooled
    // and written, with the characters the page's text has room for then.
    static void setPageHeldHook(std::function<void(qsizetype)> hook);
    // Past this many characters a page's text is not kept: once written and spooled it
    // is let go as it is built, and the view and the printer read its parts from disk.
    static constexpr qsizetype kKeptPageText = 1024 * 1024;
    // For tests: called on the print worker after each sheet printed (how many so far).
    static void setSheetPrintedHook(std::function<void(int)> hook);

    // The page control: sheets numbered from 1.
    void goToPage(int number);
    void nextPage();
    void previousPage();
    void lastPage();
    // The sheet shown (or asked for), from 1.
    int currentPageNumber() const;
    // Sheets of the page; final once pageCountFinal(), until then parts not counted yet
    // count as one sheet.
    int pageCount() const { return m_sheets.total(); }
    bool pageCountFinal() const { return m_sheets.complete(); }
    const reportview::SheetIndex& sheetIndex() const { return m_sheets; }

    // Anything still to do: reading, building or showing a page or a sheet, printing.
    // Counting the sheets of a page shown goes on without it.
    bool isBusy() const;
    // The page last built, if any (what the view shows and the printer prints: its
    // parts, read back from disk). A large page's text is not kept once written.
    const std::optional<reportpages::Page>& currentPage() const { return m_page; }
    // The parts of the page shown, as the preview and the printer read them.
    std::shared_ptr<const reportview::PartStore> partStore() const { return m_store; }
    // Where the page last built was to be written.
    QString currentPagePath() const { return m_pagePath; }
    // The sheet shown: its text, line by line, and the pictures on it that were found.
    const QString& shownText() const { return m_shown.text; }
    const QStringList& shownImages() const { return m_shown.images; }
    const QImage& shownImage() const { return m_shown.image; }
    // Parts of the page laid out so far.
    int partsLaidOut() const { return m_renderer.partsLaidOut(); }
    QScrollArea* webview() const { return m_webview; }
    QSpinBox* pageSpinBox() const { return m_pageNumber; }
    QLabel* pageCountLabel() const { return m_pageCount; }
    QComboBox* printTypeComboBox() const { return m_printType; }
    QCheckBox* checkButton(int box) const { return m_boxes.at(box - 1); }
    // The boxes' places are given in points, converted for the screen.
    int pixels(int points) const;
    // -1 before the first print of a print-all.
    qint64 indexCompleted() const { return m_indexCompleted; }
    // The tables of the result as read (empty ones when it could not be read).
    const FileRST* rst() const { return m_rst.get(); }

signals:
    // The first sheet of the page last built is shown.
    void pageShown();
    // A sheet asked for is shown.
    void sheetShown();
    // A print operation ended.
    void printOperationDidRun(bool success);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A builder may hand over the page so far each time a part of it is complete; false
    // back: stop, the page is no longer wanted.
    using PartDone = std::function<bool(reportpages::Page&)>;
    using Builder = std::function<reportpages::Page(const FileRST&, const PartDone&)>;

    reportpages::CheckStates boxStates() const;
    void setBoxStates(int type, int count);
    void layoutBoxes(int type);
    void rebuildSelected(int box);
    void createHtmlType_1();
    void createHtmlType_4();
    void createHtmlType_2();
    void createHtmlType_5(bool withPcCount);
    void setHtmlReport();
    void htmlReportWindowClose(const std::optional<reportpages::Page>& written, const QString& folder);
    // Builds the page on the page worker, writes it into `folder` (unless it was written
    // already) and shows it part by part.
    void buildPage(Builder builder, const QString& folder, bool write = true);
    // Starts the page asked for last: pages asked for within one turn of the event loop
    // (a type chosen, then its boxes set) are built once, the last one.
    void startBuild();
    // A page built whole (`parts` the lengths of its parts in `store`), or the first
    // parts of a page still being built; `open`: more are to come.
    void previewPage(std::shared_ptr<reportview::PartStore> store, const QList<qsizetype>& parts,
                     const QString& path, bool open);
    // The next parts of the page shown part by part; `open` as for previewPage.
    void morePartsBuilt(const QList<qsizetype>& parts, bool open);
    void pageBuilt(reportpages::Page page, bool saved, const QString& path);
    void showPage(const reportpages::Page& page, const QString& folder);
    void askSheet(int part, int index);
    void sheetDrawn(reportview::Sheet sheet);
    void sheetsCounted(quint64 generation, int part, int sheets, bool final, int estimate);
    void updatePageControl();
    // A number the person entered in the page box: shown at once where its sheet is
    // counted, else once the count reaches it.
    void pageEntered(int number);
    // The page control brought up to date soon: counts come a part at a time.
    void schedulePageControl();
    void whenPageBuilt(std::function<void()> action);
    void print(int index);
    enum class PrintOutcome { Printed, Failed, Stopped };
    // Prints the page last built. A PDF is printed into a private temporary file and
    // handed over to its name only when whole; stopped or failed, nothing is left.
    void printCurrentPage(std::shared_ptr<QPrinter> printer, std::function<void(PrintOutcome)> done);
    void sheetsPrinted(int sheets);
    void tellStopped();
    void endPrintOperation(bool success);
    void setControlsEnabled(bool enabled);
    void updateBusy();

    QString m_rstFileName;
    std::shared_ptr<const FileRST> m_rst;
    bool m_loading = false;

    PrintTypeComboBox* m_printType;
    QList<QCheckBox*> m_boxes;
    QList<QVariantMap> m_checkBtnInfoArray;
    QScrollArea* m_webview;
    QLabel* m_sheetView;
    QPushButton* m_previousButton;
    QSpinBox* m_pageNumber;
    QLabel* m_pageCount;
    QPushButton* m_nextButton;
    QPushButton* m_printButton;
    QPushButton* m_printAllButton;
    QPushButton* m_stopButton;
    QProgressBar* m_progress;

    std::optional<reportpages::Page> m_page;
    QString m_pagePath;
    bool m_pageBuilt = false;
    struct PendingBuild {
        Builder builder;
        QString folder;
        bool write = true;
    };
    std::optional<PendingBuild> m_pendingBuild;
    std::function<void()> m_afterBuild;
    QSizeF m_sheetSize;
    reportview::SheetIndex m_sheets;
    quint64 m_sheetGeneration = 0;
    std::pair<int, int> m_asked{0, 0}; // part and sheet (-1: its last)
    bool m_waitingSheet = false;
    bool m_previewing = false; // a page is in the preview
    bool m_onToNextPart = false; // "next" asked past a part not counted yet
    bool m_firstSheet = false;
    bool m_updatingControl = false;
    // The page box is being typed in: the counts leave its text and range alone.
    bool m_pageTyping = false;
    // A number entered beyond the sheets counted so far (0: none).
    int m_wantedPage = 0;
    reportview::Sheet m_shown;

    bool m_printing = false;
    bool m_stopAsked = false;
    bool m_closing = false;
    // Of the print under way: a stop and its hand-over to the printer or its name
    // settle, once, which of them came first.
    struct HandOver;
    std::shared_ptr<HandOver> m_handOver;
    QTimer* m_controlTimer;
    std::shared_ptr<reportview::PartStore> m_store;
    bool m_printingAll = false;
    qint64 m_indexCompleted = -1;
    QString m_pdfFolder;
    QTimer* m_printDelay;

    platform::Worker m_loadWorker;
    platform::Worker m_pageWorker;
    platform::Worker m_printWorker;
    reportview::SheetRenderer m_renderer;
};
