#include "console/windows/PXPrintWindowController.h"

#include "console/EvidenceImages.h"
#include "console/PrintedFile.h"
#include "console/FurtherReports.h"
#include "console/UsageReports.h"
#include "console/windows/PXHtmlInvestigationReportWindow.h"
#include "console/windows/ReportRendering.h"
#include "data/FileRST.h"
#include "data/HtmlExport.h"
#include "data/PXUserDefaults.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/SpoolFolder.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

using platform::ui::dialogs;

namespace {

// A check box's title and horizontal place (x, width in points); no title: hidden.
struct BoxSpec {
    const char16_t* title = nullptr;
    int x = 0;
    int width = 0;
};
using BoxLayout = std::array<BoxSpec, 9>;

// The page box takes numbers up to this while the sheets are still counted (the
// seven digits it is sized for).
constexpr int kOpenPageRoom = 9999999;

// Every box keeps the vertical place and height of the first one (in pixels).
constexpr int kBoxTop = 4;
constexpr int kBoxHeight = 24;
// The widest layout reaches 725 points.
constexpr int kBoxesWidth = 735;

const BoxLayout kLoadLayout = {{{u"순번", 20, 45}, {u"유형", 80, 45}, {u"SW명", 140, 55}, {u"저작사", 210, 55},
                                {u"설치", 280, 45}, {u"정품", 340, 45}, {u"복제", 400, 45}, {u"소비자가", 460, 70},
                                {u"비고", 545, 45}}};
const BoxLayout kUsageBySoftware = {{{u"순번", 20, 60}, {u"유형", 95, 60}, {u"SW명", 170, 70}, {u"저작사", 255, 70},
                                     {u"설치", 340, 60}, {u"정품", 415, 60}, {u"복제", 490, 60},
                                     {u"소비자가", 565, 85}, {u"비고", 665, 60}}};
const BoxLayout kUsageByPc = {{{u"회사(부서)명", 20, 105}, {u"사용자", 140, 70}, {u"유형(비상용 포함)", 225, 130},
                               {u"SW명", 370, 70}, {u"저작사", 455, 70}, {u"제품시리얼", 540, 95},
                               {u"소비자가", 650, 85}, {}, {}}};
const BoxLayout kUsersBySoftware = {{{u"유형", 20, 60}, {u"SW명", 95, 70}, {u"저작사", 180, 70},
                                     {u"제품시리얼", 265, 95}, {u"회사(부서)명", 375, 105}, {u"사용자", 495, 70},
                                     {}, {}, {}}};
const BoxLayout kNoBoxes = {};
const BoxLayout kBatchByPc = {{{u"회사(부서)명", 20, 105}, {u"사용자", 140, 70}, {u"유형(비상용 포함)", 225, 130},
                               {u"SW명", 370, 70}, {u"저작사", 455, 70}, {u"제품시리얼", 540, 95},
                               {u"일괄인쇄", 665, 95}, {}, {}}};
const BoxLayout kInvestigator = {{{u"조사자", 20, 70}, {}, {}, {}, {}, {}, {}, {}, {}}};

const BoxLayout& layoutOf(int type)
{
    static const BoxLayout* const kByType[8] = {&kUsageBySoftware, &kUsageByPc, &kUsersBySoftware, &kNoBoxes,
                                                &kBatchByPc,       &kInvestigator, &kInvestigator, &kInvestigator};
    return type >= 0 && type < 8 ? *kByType[type] : kNoBoxes;
}

reportpages::Tables tablesOf(const FileRST& rst)
{
    return {rst.m_pUserInfo, rst.m_pSWList, rst.m_pBaseInfo, rst.m_pPCHistory};
}

QString checkKey(int box)
{
    return QStringLiteral("check_%1").arg(box);
}

QUrl folderUrl(const QString& folder)
{
    return QUrl::fromLocalFile(folder + u'/');
}

QString rstFolder()
{
    return PXUserDefaults::standardUserDefaults()->RSTFolderPath();
}

QString hrfFolder()
{
    return PXUserDefaults::standardUserDefaults()->HRFFolderPath();
}


std::shared_ptr<QPrinter> newPrinter()
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Point);
    return printer;
}

} // namespace

void PrintTypeComboBox::showPopup()
{
    emit willPopUp();
    QComboBox::showPopup();
}

void PrintTypeComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_dismissing = true;
    QMetaObject::invokeMethod(this, &PrintTypeComboBox::finishDismiss, Qt::QueuedConnection);
}

void PrintTypeComboBox::finishDismiss()
{
    if (!m_dismissing)
        return;
    m_dismissing = false;
    emit willDismiss();
}

PXPrintWindowController::PXPrintWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window), m_printType(new PrintTypeComboBox(this)), m_webview(new QScrollArea(this)),
      m_sheetView(new QLabel), m_previousButton(new QPushButton(QStringLiteral("이전"), this)),
      m_pageNumber(new QSpinBox(this)), m_pageCount(new QLabel(this)),
      m_nextButton(new QPushButton(QStringLiteral("다음"), this)),
      m_printButton(new QPushButton(QStringLiteral("인쇄"), this)),
      m_printAllButton(new QPushButton(QStringLiteral("전체인쇄"), this)),
      m_stopButton(new QPushButton(QStringLiteral("취소"), this)), m_progress(new QProgressBar(this)),
      m_controlTimer(new QTimer(this)), m_printDelay(new QTimer(this)), m_loadWorker(this), m_pageWorker(this), m_printWorker(this),
      m_renderer(
          this, [this](reportview::Sheet sheet) { sheetDrawn(std::move(sheet)); },
          [this](quint64 generation, int part, int sheets, bool final, int estimate) {
              sheetsCounted(generation, part, sheets, final, estimate);
          })
{
    setObjectName(QStringLiteral("PXPrintWindowController"));
    setWindowTitle(QStringLiteral("인쇄"));
    m_printType->setObjectName(QStringLiteral("printTypeComboBox"));
    m_printType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_printType, &PrintTypeComboBox::willPopUp, this, &PXPrintWindowController::comboBoxWillPopUp);
    connect(m_printType, &PrintTypeComboBox::willDismiss, this, &PXPrintWindowController::comboBoxWillDismiss);
    connect(m_printType, &QComboBox::activated, this, [this](int index) {
        m_printType->finishDismiss(); // the chosen type's states first, then its page
        selectPrintType(index);
    });

    m_printButton->setObjectName(QStringLiteral("printButton"));
    connect(m_printButton, &QPushButton::clicked, this, &PXPrintWindowController::pressPrint);
    m_printAllButton->setObjectName(QStringLiteral("printAllButton"));
    connect(m_printAllButton, &QPushButton::clicked, this, &PXPrintWindowController::pressPrintAll);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &PXPrintWindowController::pressClose);
    m_stopButton->setObjectName(QStringLiteral("stopPrintButton"));
    m_stopButton->setVisible(false);
    connect(m_stopButton, &QPushButton::clicked, this, &PXPrintWindowController::stopPrinting);
    m_controlTimer->setObjectName(QStringLiteral("pageControlTimer"));
    m_controlTimer->setSingleShot(true);
    m_controlTimer->setInterval(50);
    connect(m_controlTimer, &QTimer::timeout, this, &PXPrintWindowController::updatePageControl);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_progress->setVisible(false);

    // The page control: previous, the sheet's number (any page), the count, next.
    m_previousButton->setObjectName(QStringLiteral("previousPageButton"));
    connect(m_previousButton, &QPushButton::clicked, this, &PXPrintWindowController::previousPage);
    m_nextButton->setObjectName(QStringLiteral("nextPageButton"));
    connect(m_nextButton, &QPushButton::clicked, this, &PXPrintWindowController::nextPage);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setKeyboardTracking(false);
    m_pageNumber->setRange(1, 1);
    m_pageNumber->setAlignment(Qt::AlignRight);
    // Seven digits, whatever its range: the range grows while the sheets are counted,
    // and the controls beside it do not move with it.
    m_pageNumber->setFixedWidth(m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 24);
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int number) {
        if (!m_updatingControl)
            pageEntered(number);
    });
    // What is typed stays while counts arrive; the count beside it still moves.
    if (auto* edit = m_pageNumber->findChild<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, [this] { m_pageTyping = true; });
    connect(m_pageNumber, &QSpinBox::editingFinished, this, [this] {
        m_pageTyping = false;
        updatePageControl();
    });
    m_pageCount->setObjectName(QStringLiteral("pageCount"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_printType);
    top->addStretch(1);
    top->addWidget(m_previousButton);
    top->addWidget(m_pageNumber);
    top->addWidget(m_pageCount);
    top->addWidget(m_nextButton);
    top->addSpacing(12);
    top->addWidget(m_progress);
    top->addWidget(m_stopButton);
    top->addWidget(m_printButton);
    top->addWidget(m_printAllButton);
    top->addWidget(close);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("checkButtons"));
    strip->setFixedHeight(kBoxTop * 2 + kBoxHeight);
    strip->setMinimumWidth(pixels(kBoxesWidth));
    for (int b = 1; b <= 9; ++b) {
        auto* box = new QCheckBox(strip);
        box->setObjectName(QStringLiteral("checkButton_%1").arg(b));
        connect(box, &QCheckBox::clicked, this, [this, b] { pressCheckBtn(b); });
        m_boxes << box;
    }

    // The sheet as it prints, on a grey desk.
    m_sheetSize = reportview::sheetSize(*newPrinter());
    m_webview->setObjectName(QStringLiteral("webview"));
    m_webview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_webview->setBackgroundRole(QPalette::Dark);
    m_sheetView->setObjectName(QStringLiteral("sheet"));
    m_sheetView->setFixedSize(m_sheetSize.toSize());
    m_sheetView->setAutoFillBackground(true);
    m_sheetView->setBackgroundRole(QPalette::Base);
    m_webview->setWidget(m_sheetView);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(strip);
    layout->addWidget(m_webview, 1);
    resize(std::max(pixels(kBoxesWidth), m_sheetSize.toSize().width() + 40) + 40, 700);
    m_printDelay->setSingleShot(true);
    updatePageControl();
}

PXPrintWindowController::~PXPrintWindowController()
{
    m_printWorker.requestStop();
    m_pageWorker.requestStop();
}

int PXPrintWindowController::pixels(int points) const
{
    return qRound(points * logicalDpiX() / 72.0);
}

void PXPrintWindowController::setRSTFileName(const QString& path)
{
    m_rstFileName = path;
}

void PXPrintWindowController::run()
{
    windowDidLoad();
    dialogs().runModalWindow(this);
}

void PXPrintWindowController::windowDidLoad()
{
    m_printType->clear();
    m_printType->addItems({QStringLiteral("SW별 사용현황"), QStringLiteral("PC별 사용현황")});
    m_printType->setCurrentIndex(0);

    QVariantMap type0{{QStringLiteral("name"), QStringLiteral("printTypeButton_0")}};
    const bool states0[9] = {true, false, true, true, true, true, true, false, true};
    for (int b = 1; b <= 9; ++b)
        type0.insert(checkKey(b), states0[b - 1]);
    QVariantMap type1{{QStringLiteral("name"), QStringLiteral("printTypeButton_1")}};
    const bool states1[7] = {true, true, false, true, true, false, false};
    for (int b = 1; b <= 7; ++b)
        type1.insert(checkKey(b), states1[b - 1]);
    m_checkBtnInfoArray = {type0, type1};

    setBoxStates(0, 9);
    for (int b = 0; b < 9; ++b) {
        QCheckBox* box = m_boxes[b];
        box->setText(QString::fromUtf16(kLoadLayout[b].title));
        box->setGeometry(pixels(kLoadLayout[b].x), kBoxTop, pixels(kLoadLayout[b].width), kBoxHeight);
        box->setVisible(true);
    }

    // The result is read once, off the GUI thread; the controls wait for it.
    m_loading = true;
    setControlsEnabled(false);
    updateBusy();
    const QString path = m_rstFileName;
    m_loadWorker.start([this, path](const platform::Worker::Run& run) {
        auto rst = std::make_shared<FileRST>();
        const bool read = !path.isEmpty() && rst->openWithFileName(path, true);
        if (!read)
            rst = std::make_shared<FileRST>(); // a result that cannot be read shows empty tables
        run.post([this, rst, read] {
            m_rst = rst;
            m_loading = false;
            setControlsEnabled(true);
            if (!read)
                dialogs().runAlert(platform::ui::Alert{QStringLiteral("결과 파일을 열 수 없습니다."), {}, {}, {}}, this);
            createHtmlType_1();
        });
    });
}

void PXPrintWindowController::comboBoxWillPopUp()
{
    const int type = m_printType->currentIndex();
    if (type < 0 || type >= m_checkBtnInfoArray.size())
        return;
    const int count = type == 0 ? 9 : 8;
    for (int b = 1; b <= count; ++b)
        m_checkBtnInfoArray[type].insert(checkKey(b), m_boxes[b - 1]->isChecked());
}

void PXPrintWindowController::comboBoxWillDismiss()
{
    const int type = m_printType->currentIndex();
    if (type < 0 || type >= m_checkBtnInfoArray.size())
        return;
    setBoxStates(type, type == 0 ? 9 : 8);
}

void PXPrintWindowController::setBoxStates(int type, int count)
{
    const QVariantMap& saved = m_checkBtnInfoArray.at(type);
    for (int b = 1; b <= count; ++b)
        m_boxes[b - 1]->setChecked(saved.value(checkKey(b), false).toBool());
}

void PXPrintWindowController::layoutBoxes(int type)
{
    const BoxLayout& specs = layoutOf(type);
    for (int b = 0; b < 9; ++b) {
        QCheckBox* box = m_boxes[b];
        if (!specs[b].title) {
            box->setVisible(false);
            continue;
        }
        box->setText(QString::fromUtf16(specs[b].title));
        box->setGeometry(pixels(specs[b].x), kBoxTop, pixels(specs[b].width), kBoxHeight);
        box->setVisible(true);
    }
}

reportpages::CheckStates PXPrintWindowController::boxStates() const
{
    reportpages::CheckStates states{};
    for (int b = 0; b < 9; ++b)
        states[size_t(b)] = m_boxes[b]->isChecked();
    return states;
}

void PXPrintWindowController::selectPrintType(int index)
{
    layoutBoxes(index);
    switch (index) {
    case 0:
        createHtmlType_1();
        break;
    case 1:
    case 4:
        createHtmlType_4();
        break;
    case 2:
        createHtmlType_2();
        break;
    case 3: {
        if (!m_rst)
            break;
        PXSelectSWWindowController picker(this);
        picker.setSelectedArr(PXSelectSWWindowController::itemsOf(m_rst->m_pSWList));
        picker.setDelegate(this);
        dialogs().runModalWindow(&picker);
        break;
    }
    case 5:
        createHtmlType_5(false);
        break;
    case 6:
        createHtmlType_5(true);
        break;
    case 7:
        setHtmlReport();
        break;
    default:
        break;
    }
}

void PXPrintWindowController::pressCheckBtn(int box)
{
    rebuildSelected(box);
}

void PXPrintWindowController::rebuildSelected(int box)
{
    const int type = m_printType->currentIndex();
    if (type == 0)
        createHtmlType_1();
    else if (type == 1 && box <= 7)
        createHtmlType_4();
}

void PXPrintWindowController::createHtmlType_1()
{
    const reportpages::CheckStates boxes = boxStates();
    buildPage([boxes](const FileRST& rst, const PartDone&) { return reportpages::usageBySoftware(tablesOf(rst), boxes); }, rstFolder());
}

void PXPrintWindowController::createHtmlType_4()
{
    const reportpages::CheckStates boxes = boxStates();
    buildPage([boxes](const FileRST& rst, const PartDone& partDone) {
        return reportpages::usageByPc(tablesOf(rst), boxes, partDone);
    }, rstFolder());
}

void PXPrintWindowController::createHtmlType_0()
{
    const reportpages::CheckStates boxes = boxStates();
    buildPage([boxes](const FileRST& rst, const PartDone&) { return reportpages::confirmationSheet(tablesOf(rst), boxes); },
              rstFolder());
}

void PXPrintWindowController::createHtmlType_2()
{
    const reportpages::CheckStates boxes = boxStates();
    buildPage([boxes](const FileRST& rst, const PartDone&) { return reportpages::usersBySoftware(tablesOf(rst), boxes); },
              rstFolder());
}

void PXPrintWindowController::createHtmlType_5(bool withPcCount)
{
    const reportpages::CheckStates boxes = boxStates();
    buildPage([boxes, withPcCount](
                  const FileRST& rst, const PartDone&) { return reportpages::statement(tablesOf(rst), boxes, withPcCount); },
              rstFolder());
}

void PXPrintWindowController::selectSW(const QList<int>& unticked)
{
    if (!m_rst)
        return;
    std::shared_ptr<TableMulti> chosen = m_rst->m_pSWList.copyWithZone();
    QList<int> gone = unticked;
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (const int row : gone) {
        if (!chosen->removeAt(row))
            qCWarning(lcConsole).noquote() << QStringLiteral("SWtable Remove Error :%1").arg(row);
    }
    buildPage(
        [chosen](const FileRST& rst, const PartDone&) {
            return reportpages::usersOfSelectedSoftware(
                reportpages::Tables{rst.m_pUserInfo, *chosen, rst.m_pBaseInfo, rst.m_pPCHistory});
        },
        rstFolder());
}

void PXPrintWindowController::setHtmlReport()
{
    if (!m_rst)
        return;
    const QString folder = hrfFolder();
    PXHtmlInvestigationReportWindow picker(this);
    picker.settingValue(&m_rst->m_pUserInfo, &m_rst->m_pBaseInfo, folder);
    picker.dataCheck();
    dialogs().runModalWindow(&picker);
    htmlReportWindowClose(picker.createdPage(), folder);
}

void PXPrintWindowController::htmlReportWindowClose(const std::optional<reportpages::Page>& written,
                                                    const QString& folder)
{
    if (written) {
        showPage(*written, folder);
        return;
    }
    // Nothing was written now: an older report in the folder is not shown.
    showPage(reportpages::Page{}, folder);
}

void PXPrintWindowController::MakeHtmlInvestigationReport()
{
    buildPage(
        [folder = hrfFolder()](const FileRST& rst, const PartDone&) {
            return reportpages::scaledInvestigationReport(tablesOf(rst), evidence::jpegFiles(folder),
                                                          [&folder](const QString& image) {
                                                              return QImageReader(folder + u'/' + image).size();
                                                          });
        },
        hrfFolder());
}

namespace {

std::function<void(int)>& partHandedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void PXPrintWindowController::setPartHandedHook(std::function<void(int)> hook)
{
    partHandedHook() = std::move(hook);
}

namespace {

std::function<void(qsizetype)>& pageHeldHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

} // namespace

void PXPrintWindowController::setPageHeldHook(std::function<void(qsizetype)> hook)
{
    pageHeldHook() = std::move(hook);
}

void PXPrintWindowController::buildPage(Builder builder, const QString& folder, bool write)
{
    if (!m_rst)
        return;
    m_pageBuilt = false;
    const bool queued = m_pendingBuild.has_value();
    m_pendingBuild = PendingBuild{std::move(builder), folder, write};
    if (!queued)
        QMetaObject::invokeMethod(this, &PXPrintWindowController::startBuild, Qt::QueuedConnection);
    updateBusy();
}

void PXPrintWindowController::startBuild()
{
    if (!m_pendingBuild || !m_rst)
        return;
    Builder builder = std::move(m_pendingBuild->builder);
    const QString folder = m_pendingBuild->folder;
    const bool write = m_pendingBuild->write;
    m_pendingBuild.reset();
    std::shared_ptr<const FileRST> rst = m_rst;
    m_pageWorker.start([this, builder = std::move(builder), rst, folder, write](const platform::Worker::Run& run) {
        // The parts go to disk as they are built and the preview is told only how many
        // there are and how long: the first part alone, later ones in batches that grow
        // with the page, so the GUI thread takes a few posts, not one a part, and never
        // copies what it was given before. The page is written out as it grows too, and
        // past kKeptPageText what was written and spooled is let go: the worker holds
        // no more than that and the part being built, whatever the page.
        auto store = std::make_shared<reportview::PartStore>();
        qsizetype handed = 0;
        QList<qsizetype> pending;
        QString path;
        QString head; // the page's opening, which every part after the first begins with
        std::unique_ptr<HtmlExportStream> file;
        qsizetype writtenTo = 0; // in the whole page's characters
        const std::function<void(int)> hook = partHandedHook();
        const std::function<void(qsizetype)> heldHook = pageHeldHook();
        // A newer page was asked for, or the window closed: this one's build stops at
        // its next part and commits nothing.
        const auto superseded = [this, &run] {
            return run.stopRequested() || m_pageWorker.generation() != run.generation();
        };
        const auto partOf = [&](const reportpages::Page& soFar, qsizetype index) -> QString {
            const QList<qsizetype>& breaks = soFar.pageBreaks;
            const qsizetype end = soFar.textFrom + soFar.text.size();
            const qsizetype to = index < breaks.size() ? breaks.at(index) : end;
            if (index == 0)
                return QStringView(soFar.text).left(to - soFar.textFrom).toString();
            const qsizetype from = breaks.at(index - 1) + reportpages::kPageBreak.size();
            QString part;
            part.reserve(head.size() + to - from);
            part += head;
            part += QStringView(soFar.text).mid(from - soFar.textFrom, to - from);
            return part;
        };
        const auto spool = [&](reportpages::Page& soFar, qsizetype parts) {
            if (heldHook)
                heldHook(soFar.text.capacity()); // the most it grew to since it was last let go
            if (store->count() == 0) {
                store->setHeadLength(soFar.headLength);
                head = soFar.text.left(soFar.headLength);
                path = folder + u'/' + soFar.fileName;
                if (write) {
                    file = std::make_unique<HtmlExportStream>(path);
                    file->open();
                }
            }
            while (store->count() < parts) {
                const QString part = partOf(soFar, store->count());
                store->append(part);
                pending << part.size();
            }
            if (file) {
                file->append(QStringView(soFar.text).mid(writtenTo - soFar.textFrom));
                writtenTo = soFar.textFrom + soFar.text.size();
            }
            // Written and spooled: a long page lets go of all before the part being built.
            if (soFar.text.size() > kKeptPageText && !soFar.pageBreaks.isEmpty()) {
                const qsizetype keep = soFar.pageBreaks.last() + reportpages::kPageBreak.size();
                soFar.text = soFar.text.mid(keep - soFar.textFrom);
                soFar.textFrom = keep;
            }
        };
        const PartDone partDone = [&](reportpages::Page& soFar) {
            if (superseded())
                return false;
            spool(soFar, soFar.pageBreaks.size());
            if (handed > 0 && pending.size() < std::max<qsizetype>(16, handed / 8))
                return true;
            if (handed == 0)
                run.post([this, store, parts = pending, path] { previewPage(store, parts, path, true); });
            else
                run.post([this, parts = pending] { morePartsBuilt(parts, true); });
            const qsizetype from = handed;
            handed += pending.size();
            pending.clear();
            if (hook)
                for (qsizetype i = from; i < handed; ++i)
                    hook(int(i));
            return true;
        };
        reportpages::Page page = builder(*rst, partDone);
        if (superseded())
            return; // neither shown nor written over the newer page (nothing committed)
        spool(page, reportpages::partCount(page));
        // The preview starts (or is completed) while the page is still being committed.
        if (handed > 0)
            run.post([this, parts = pending] { morePartsBuilt(parts, false); });
        else
            run.post([this, store, parts = pending, path] { previewPage(store, parts, path, false); });
        pending.clear();
        if (superseded())
            return; // the uncommitted file goes with its writer
        const bool saved = !file || file->commit();
        file.reset();
        // The parts are on disk: a large page's text is let go.
        if (page.textFrom > 0 || page.text.size() > kKeptPageText) {
            page.text = QString();
            page.textFrom = 0;
        }
        run.post([this, page = std::move(page), saved, path]() mutable { pageBuilt(std::move(page), saved, path); });
    });
    updateBusy();
}

void PXPrintWindowController::showPage(const reportpages::Page& page, const QString& folder)
{
    buildPage([page](const FileRST&, const PartDone&) { return page; }, folder, false);
}

void PXPrintWindowController::previewPage(std::shared_ptr<reportview::PartStore> store, const QList<qsizetype>& parts,
                                          const QString& path, bool open)
{
    // The preview starts on the page's first sheet; the worker counts the rest meanwhile.
    m_store = std::move(store);
    m_sheetGeneration =
        m_renderer.setPage(m_store, int(parts.size()), folderUrl(QFileInfo(path).path()), m_sheetSize);
    m_sheets.reset(parts, open);
    m_firstSheet = true;
    m_previewing = true;
    askSheet(0, 0);
}

void PXPrintWindowController::morePartsBuilt(const QList<qsizetype>& parts, bool open)
{
    m_sheets.append(parts, open);
    m_renderer.addParts(m_sheets.parts());
    if (open)
        schedulePageControl();
    else
        updatePageControl();
}

void PXPrintWindowController::pageBuilt(reportpages::Page page, bool saved, const QString& path)
{
    m_page = std::move(page);
    m_pagePath = path;
    m_pageBuilt = true;
    if (!saved)
        dialogs().beginSheet(platform::ui::Alert{QStringLiteral("저장하지 못했습니다."), {}, {}, {}}, this, {});
    if (m_afterBuild) {
        std::function<void()> action = std::move(m_afterBuild);
        m_afterBuild = nullptr;
        action();
    }
    updateBusy();
}

void PXPrintWindowController::askSheet(int part, int index)
{
    if (!m_previewing || part < 0 || part >= m_sheets.parts())
        return;
    m_asked = {part, index};
    m_wantedPage = 0;
    m_onToNextPart = false;
    m_waitingSheet = true;
    m_renderer.request(part, index);
    updatePageControl();
    updateBusy();
}

void PXPrintWindowController::sheetDrawn(reportview::Sheet sheet)
{
    if (sheet.generation != m_sheetGeneration)
        return;
    m_sheets.setSheets(sheet.part, sheet.sheets, sheet.final, sheet.estimate);
    // Only the sheet asked for last is shown; sheets passed on the way are not.
    if (sheet.part != m_asked.first || sheet.asked != m_asked.second)
        return;
    if (sheet.asked >= 0 && sheet.index < sheet.asked && m_onToNextPart && sheet.part + 1 < m_sheets.parts()) {
        // "Next" past the end of a part that was not counted yet: the next part.
        askSheet(sheet.part + 1, 0);
        return;
    }
    m_asked.second = sheet.index;
    m_shown = std::move(sheet);
    m_sheetView->setPixmap(QPixmap::fromImage(m_shown.image));
    m_waitingSheet = false;
    updatePageControl();
    updateBusy();
    emit sheetShown();
    if (m_firstSheet) {
        m_firstSheet = false;
        emit pageShown();
    }
}

void PXPrintWindowController::sheetsCounted(quint64 generation, int part, int sheets, bool final, int estimate)
{
    if (generation != m_sheetGeneration)
        return;
    m_sheets.setSheets(part, sheets, final, estimate);
    // Counts come a part at a time: the control (whose count walks every part) follows
    // a few times a second, and at once when the count is final.
    if (m_sheets.complete())
        updatePageControl();
    else
        schedulePageControl();
}

void PXPrintWindowController::schedulePageControl()
{
    if (!m_controlTimer->isActive())
        m_controlTimer->start();
}

void PXPrintWindowController::goToPage(int number)
{
    const auto [part, index] = m_sheets.at(number - 1);
    askSheet(part, index);
}

void PXPrintWindowController::pageEntered(int number)
{
    m_wantedPage = 0;
    if (m_sheets.complete() || number <= m_sheets.settled()) {
        goToPage(number);
        return;
    }
    m_wantedPage = number;
    updatePageControl();
}

void PXPrintWindowController::nextPage()
{
    const auto [part, index] = m_asked;
    if (index >= 0 && (!m_sheets.known(part) || index + 1 < m_sheets.sheets(part))) {
        // A part not counted yet may end sooner: then on to the next part.
        askSheet(part, index + 1);
        m_onToNextPart = !m_sheets.known(part);
    } else if (part + 1 < m_sheets.parts()) {
        askSheet(part + 1, 0);
    }
}

void PXPrintWindowController::previousPage()
{
    const auto [part, index] = m_asked;
    if (index > 0)
        askSheet(part, index - 1);
    else if (part > 0)
        askSheet(part - 1, -1);
}

void PXPrintWindowController::lastPage()
{
    askSheet(m_sheets.parts() - 1, -1);
}

int PXPrintWindowController::currentPageNumber() const
{
    const auto [part, index] = m_asked;
    return m_sheets.pageOf(part, index < 0 ? m_sheets.sheets(part) - 1 : index) + 1;
}

void PXPrintWindowController::updatePageControl()
{
    m_controlTimer->stop();
    if (m_wantedPage > 0 && m_previewing && (m_sheets.complete() || m_wantedPage <= m_sheets.settled())) {
        // The count reached the number entered (or ended short of it: the last sheet).
        const int wanted = std::min(m_wantedPage, m_sheets.total());
        m_wantedPage = 0;
        goToPage(wanted);
    }
    const int count = std::max(m_sheets.total(), 1);
    if (!m_pageTyping) {
        // While counting, any number may be typed: it is shown once counted.
        m_updatingControl = true;
        m_pageNumber->setRange(1, m_sheets.complete() ? count : std::max(count, kOpenPageRoom));
        m_pageNumber->setValue(m_wantedPage > 0 ? m_wantedPage : currentPageNumber());
        m_updatingControl = false;
    }
    // While the sheets are being counted the count is what is known so far.
    m_pageCount->setText(m_sheets.complete() ? QStringLiteral("/ %1쪽").arg(count)
                                             : QStringLiteral("/ %1쪽 이상").arg(count));
    const bool any = m_previewing && m_sheets.parts() > 0;
    m_pageNumber->setEnabled(any);
    const auto [part, index] = m_asked;
    m_previousButton->setEnabled(any && (part > 0 || index > 0));
    m_nextButton->setEnabled(any && (part + 1 < m_sheets.parts() || !m_sheets.known(part) ||
                                     (index >= 0 && index + 1 < m_sheets.sheets(part))));
}

void PXPrintWindowController::whenPageBuilt(std::function<void()> action)
{
    if (m_pageBuilt)
        action();
    else
        m_afterBuild = std::move(action);
}

void PXPrintWindowController::pressPrint()
{
    if (m_printing || m_printingAll || !m_rst)
        return;
    whenPageBuilt([this] {
        std::shared_ptr<QPrinter> printer = newPrinter();
        if (!dialogs().runPrintPanel(platform::ui::PrintPanel{QString(), true}, printer.get(), this))
            return;
        const bool toFile = printer->outputFormat() == QPrinter::PdfFormat;
        printCurrentPage(printer, [this, toFile](PrintOutcome outcome) {
            if (outcome == PrintOutcome::Stopped)
                tellStopped();
            else if (outcome == PrintOutcome::Failed && toFile)
                dialogs().beginSheet(platform::ui::Alert{QStringLiteral("저장하지 못했습니다."), {}, {}, {}}, this, {});
        });
    });
}

void PXPrintWindowController::pressPrintAll()
{
    if (m_printing || m_printingAll || !m_rst)
        return;
    m_printingAll = true;
    m_pdfFolder.clear();
    m_indexCompleted = -1;
    print(0);
}

void PXPrintWindowController::print(int index)
{
    // The boxes stay as they stand: the saved states are not applied.
    m_printType->setCurrentIndex(index);
    selectPrintType(index);
    updateBusy();
    m_printDelay->disconnect();
    connect(m_printDelay, &QTimer::timeout, this, [this] {
        whenPageBuilt([this] {
            std::shared_ptr<QPrinter> printer = newPrinter();
            const QString name = dialogs().defaultPrinterName();
            if (!name.isEmpty()) {
                printer->setPrinterName(name);
            } else {
                // No printer: each page becomes a PDF file beside the page itself.
                const QFileInfo page(m_pagePath);
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(page.path() + u'/' + page.completeBaseName() + QStringLiteral(".pdf"));
                m_pdfFolder = page.path();
            }
            printCurrentPage(printer, [this](PrintOutcome outcome) {
                // A report stopped, like one that failed, ends only its own print: the
                // run goes on with the next report ("닫기" ends the run itself).
                if (outcome == PrintOutcome::Stopped)
                    tellStopped();
                endPrintOperation(outcome == PrintOutcome::Printed);
            });
        });
    });
    m_printDelay->start(platform::delayMs(std::chrono::seconds(1)));
}

void PXPrintWindowController::endPrintOperation(bool success)
{
    if (!m_printingAll)
        return;
    if (!success)
        qCInfo(lcConsole).noquote() << QStringLiteral("print-all: page %1 not printed").arg(m_indexCompleted + 1);
    ++m_indexCompleted;
    if (m_indexCompleted < m_printType->count() - 1) {
        print(int(m_indexCompleted + 1));
        return;
    }
    m_printingAll = false;
    updateBusy();
    dialogs().beginSheet(platform::ui::Alert{QStringLiteral("완료되었습니다."), m_pdfFolder, {}, {}}, this, {});
}

namespace {

std::function<void(int)>& sheetPrintedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void PXPrintWindowController::setSheetPrintedHook(std::function<void(int)> hook)
{
    sheetPrintedHook() = std::move(hook);
}

struct PXPrintWindowController::HandOver {
    enum State { Printing, Stopped, HandedOver };
    std::atomic<int> state{Printing};
    // True when the print was stopped now or before: it never reaches its printer or name.
    bool stop()
    {
        int expected = Printing;
        return state.compare_exchange_strong(expected, Stopped) || expected == Stopped;
    }
    // True when the print may go to its printer or name: no stop came first.
    bool handOver()
    {
        int expected = Printing;
        return state.compare_exchange_strong(expected, HandedOver) || expected == HandedOver;
    }
};

void PXPrintWindowController::printCurrentPage(std::shared_ptr<QPrinter> printer,
                                               std::function<void(PrintOutcome)> done)
{
    if (!m_page || !m_store) {
        done(PrintOutcome::Failed);
        return;
    }
    // A PDF goes into a private folder first: a print stopped or failed half-way leaves
    // nothing that looks like a whole one.
    const bool toPdf = printer->outputFormat() == QPrinter::PdfFormat;
    const QString target = toPdf ? printer->outputFileName() : QString();
    m_printing = true;
    m_stopAsked = false;
    auto handOver = std::make_shared<HandOver>();
    m_handOver = handOver;
    m_progress->setRange(0, std::max(m_sheets.total(), 1));
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v / %m"));
    updateBusy();
    const QUrl base = folderUrl(QFileInfo(m_pagePath).path());
    printer->setDocName(QFileInfo(m_pagePath).completeBaseName());
    std::shared_ptr<const reportview::PartStore> store = m_store;
    m_printWorker.start([this, store, base, printer, toPdf, target, handOver,
                         done = std::move(done)](const platform::Worker::Run& run) mutable {
        // The folder is locked for the print's life: a print killed leaves it to a later
        // one, which removes it once it can prove it is a dead print's own.
        std::unique_ptr<platform::SpoolFolder> spool;
        if (toPdf) {
            spool = std::make_unique<platform::SpoolFolder>(printSpoolMark(), printSpoolFiles());
            if (!spool->isValid()) {
                run.post([this, done] {
                    m_printing = false;
                    m_stopAsked = false;
                    updateBusy();
                    emit printOperationDidRun(false);
                    done(PrintOutcome::Failed);
                });
                return;
            }
            printer->setOutputFileName(spool->filePath(QString::fromLatin1(kPrintSpoolFile)));
        }
        const std::function<void(int)> hook = sheetPrintedHook();
        QElapsedTimer sincePosted;
        sincePosted.start();
        const auto progress = [&](int sheets) {
            if (hook)
                hook(sheets);
            if (sincePosted.elapsed() >= 100) {
                run.post([this, sheets] { sheetsPrinted(sheets); });
                sincePosted.restart();
            }
        };
        bool success = false;
        const reportview::PartSource parts{store->count(), store->headLength(),
                                           [&store](qsizetype i) { return store->part(i); }};
        // A printer takes the job when it ends; a PDF reaches its name when published.
        // Either only if no stop came first.
        const std::function<bool()> toPrinter = [&handOver] { return handOver->handOver(); };
        reportview::runInQtThread([&] {
            success = reportview::printParts(parts, base, *printer, run.stopFlag(), progress,
                                             spool ? std::function<bool()>() : toPrinter);
        });
        if (spool) {
            const QString printed = spool->filePath(QString::fromLatin1(kPrintSpoolFile));
            if (success)
                success = handOver->handOver() && publishPrintedFile(printed, target);
            spool.reset(); // the private folder goes, with what the print left in it
        }
        const bool stopped = !success && (run.stopRequested() || handOver->state == HandOver::Stopped);
        const PrintOutcome outcome =
            success ? PrintOutcome::Printed : stopped ? PrintOutcome::Stopped : PrintOutcome::Failed;
        run.post([this, outcome, done] {
            m_printing = false;
            m_stopAsked = false;
            updateBusy();
            emit printOperationDidRun(outcome == PrintOutcome::Printed);
            done(outcome);
        });
    });
}

void PXPrintWindowController::sheetsPrinted(int sheets)
{
    if (!m_printing)
        return;
    if (sheets >= m_progress->maximum())
        m_progress->setMaximum(sheets + 1);
    m_progress->setValue(sheets);
}

void PXPrintWindowController::stopPrinting()
{
    if (!m_printing)
        return;
    m_stopAsked = true;
    if (m_handOver)
        m_handOver->stop();
    m_printWorker.requestStop();
    updateBusy();
}

void PXPrintWindowController::tellStopped()
{
    if (!isVisible() || m_closing)
        return; // closed while printing: told when it closed
    dialogs().beginSheet(platform::ui::Alert{QStringLiteral("인쇄가 취소되었습니다."), {}, {}, {}}, this, {});
}

bool PXPrintWindowController::isBusy() const
{
    return m_loading || !m_pageBuilt || m_waitingSheet || m_printing || m_printingAll;
}

void PXPrintWindowController::setControlsEnabled(bool enabled)
{
    m_printType->setEnabled(enabled);
    for (QCheckBox* box : m_boxes)
        box->setEnabled(enabled);
    m_printButton->setEnabled(enabled);
    m_printAllButton->setEnabled(enabled);
}

void PXPrintWindowController::updateBusy()
{
    const bool busy = isBusy();
    m_progress->setVisible(busy);
    if (!m_printing) {
        // Busy with anything else: a bar that only moves.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
    }
    m_stopButton->setVisible(m_printing || m_printingAll);
    m_stopButton->setEnabled(m_printing && !m_stopAsked);
    m_printButton->setEnabled(!m_loading && !m_printing && !m_printingAll);
    m_printAllButton->setEnabled(!m_loading && !m_printing && !m_printingAll);
}

void PXPrintWindowController::pressClose()
{
    dialogs().stopModal(this, platform::ui::kModalResponseCancel);
    close();
}

void PXPrintWindowController::closeEvent(QCloseEvent* event)
{
    // Nothing goes on for a closed window. A print under way stops first: from then on
    // its output can reach neither its printer nor its name, and it is removed. Only
    // then is the user told; a print already being handed over is not stopped, and
    // nothing is said.
    const bool stopped = m_printing && (!m_handOver || m_handOver->stop());
    m_printWorker.requestStop();
    m_printDelay->stop();
    m_printingAll = false;
    m_afterBuild = nullptr;
    // A page asked for is never started; one being built stops at its next part and
    // leaves nothing, so the window's end waits for one part at most.
    m_pendingBuild.reset();
    m_pageWorker.requestStop();
    m_renderer.setPage(nullptr, 0, {}, {});
    if (stopped) {
        m_closing = true; // the stopped print's end, if it comes meanwhile, says nothing more
        dialogs().runAlert(platform::ui::Alert{QStringLiteral("인쇄가 취소되었습니다."), {}, {}, {}}, this);
        m_closing = false;
    }
    QWidget::closeEvent(event);
}
