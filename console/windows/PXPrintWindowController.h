#pragma once
// The print window of one investigation result: a list of report types, nine column
// switches, the chosen report written as a page into the result folder, shown and
// printed, one report at a time or all of them in a row. The result is read once, on a
// worker; pages are built, written, laid out and printed on workers too, so the window
// never freezes however large the result.
#include "console/ReportPage.h"
#include "console/windows/PXSelectSWWindowController.h"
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
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextDocument;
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
    void pressClose();
    // Pages nothing in the window offers.
    void createHtmlType_0();
    void MakeHtmlInvestigationReport();
    // The software picker's answer: the programs left unticked.
    void selectSW(const QList<int>& unticked) override;

    // Anything still to do: reading, building or showing a page, printing.
    bool isBusy() const;
    // The page last built (what the view shows and the printer prints), if any.
    const std::optional<reportpages::Page>& currentPage() const { return m_page; }
    // Where the page last built was to be written.
    QString currentPagePath() const { return m_pagePath; }
    QTextBrowser* webview() const { return m_webview; }
    QComboBox* printTypeComboBox() const { return m_printType; }
    QCheckBox* checkButton(int box) const { return m_boxes.at(box - 1); }
    // The boxes' places are given in points, converted for the screen.
    int pixels(int points) const;
    // -1 before the first print of a print-all.
    qint64 indexCompleted() const { return m_indexCompleted; }
    // The tables of the result as read (empty ones when it could not be read).
    const FileRST* rst() const { return m_rst.get(); }

signals:
    // Every part of the page last built has reached the view.
    void pageShown();
    // A print operation ended.
    void printOperationDidRun(bool success);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Builder = std::function<reportpages::Page(const FileRST&)>;
    struct PartQueue;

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
    void pageBuilt(reportpages::Page page, bool saved, const QString& path);
    void showNextPart();
    void showPage(const reportpages::Page& page, const QString& folder);
    void retire(QTextDocument* doc);
    void whenPageBuilt(std::function<void()> action);
    void print(int index);
    void printCurrentPage(std::shared_ptr<QPrinter> printer, std::function<void(bool)> done);
    void endPrintOperation(bool success);
    void setControlsEnabled(bool enabled);
    void updateBusy();

    QString m_rstFileName;
    std::shared_ptr<const FileRST> m_rst;
    bool m_loading = false;

    PrintTypeComboBox* m_printType;
    QList<QCheckBox*> m_boxes;
    QList<QVariantMap> m_checkBtnInfoArray;
    QTextBrowser* m_webview;
    QTextDocument* m_document = nullptr; // the view's, owned
    QPushButton* m_printButton;
    QPushButton* m_printAllButton;
    QProgressBar* m_progress;

    std::optional<reportpages::Page> m_page;
    QString m_pagePath;
    bool m_pageBuilt = false;
    std::function<void()> m_afterBuild;
    std::shared_ptr<PartQueue> m_parts;
    QTimer* m_partTimer;
    bool m_firstPart = false;
    bool m_layoutPending = false;

    bool m_printing = false;
    bool m_printingAll = false;
    qint64 m_indexCompleted = -1;
    QString m_pdfFolder;
    QTimer* m_printDelay;

    platform::Worker m_loadWorker;
    platform::Worker m_pageWorker;
    platform::Worker m_printWorker;
    platform::Worker m_reaper;
};
