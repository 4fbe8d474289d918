/*
 * Builds the console's main window: menus, toolbar, a split view with the file pane and the result
 * pane, and a progress strip below. The constructor creates the widgets and actions and, apart
 * from the toolbar toggle, connects none of them. Sizing goes through fittedSize, both for the
 * opening size and for placeWithin, so the window and its frame stay inside the screen's free area
 * where its minimum size allows. toggleFilePane collapses and restores the file pane, keeping its
 * last width in m_fileExplorerWidth.
 */
#include "console/windows/PXMainWindow.h"

#include "console/windows/ConsoleImages.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The default empty key sequence leaves the item without a shortcut. The menu owns the action.
QAction* menuItem(QMenu* menu, const char* name, const QString& title, const QKeySequence& keys = {})
{
    QAction* a = menu->addAction(title);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    return a;
}

QAction* toolItem(QToolBar* bar, const char* name, const QString& title)
{
    QAction* a = bar->addAction(title);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Room kept for the frame a window manager draws around the window.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);
constexpr QSize kLargestDefault(1440, 900);

} // namespace

PXMainWindow::PXMainWindow(QWidget* parent) : QMainWindow(parent)
{
    consoleimages::load();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("스크루터2024 - 취합용(Kivo)"));
    // Closing hides the window and leaves the object alive, so pointers to it and its actions stay
    // valid.
    setAttribute(Qt::WA_DeleteOnClose, false);

    QMenu* file = menuBar()->addMenu(QStringLiteral("파일"));
    newMenu = menuItem(file, "newMenu", QStringLiteral("새로 만들기..."), QKeySequence::New);
    openMenu = menuItem(file, "openMenu", QStringLiteral("열기..."), QKeySequence::Open);
    file->addSeparator();
    SaveMenu = menuItem(file, "SaveMenu", QStringLiteral("저장"), QKeySequence::Save);
    SaveAsMenu = menuItem(file, "SaveAsMenu", QStringLiteral("다른 이름으로 저장..."), QKeySequence::SaveAs);
    file->addSeparator();
    mergeAllMenu = menuItem(file, "mergeAllMenu", QStringLiteral("HRF 파일 전체 취합..."));
    printMenu = menuItem(file, "printMenu", QStringLiteral("프린트..."), QKeySequence::Print);
    file->addSeparator();
    quitMenu = menuItem(file, "quitMenu", QStringLiteral("종료"), QKeySequence::Quit);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("도구"));
    runAgentAppMenu = menuItem(tools, "runAgentAppMenu", QStringLiteral("점검 프로그램 실행"));
    checkListMenu = menuItem(tools, "checkListMenu", QStringLiteral("체크리스트 보기"));
    ledgerpullMenu = menuItem(tools, "ledgerpullMenu", QStringLiteral("체크리스트 갱신..."));
    tools->addSeparator();
    preferenceMenu = menuItem(tools, "preferenceMenu", QStringLiteral("환경설정..."), QKeySequence::Preferences);

    QMenu* view = menuBar()->addMenu(QStringLiteral("보기"));
    fileFinderMenu = menuItem(view, "fileFinderMenu", QStringLiteral("파일 목록"));
    fileFinderMenu->setCheckable(true);
    fileFinderMenu->setChecked(true);
    toolbarMenu = menuItem(view, "toolbarMenu", QStringLiteral("도구 막대 가리기"));

    toolbar = addToolBar(QStringLiteral("도구 막대"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    newItem = toolItem(toolbar, "newItem", QStringLiteral("새 문서"));
    openItem = toolItem(toolbar, "openItem", QStringLiteral("열기"));
    saveItem = toolItem(toolbar, "saveItem", QStringLiteral("저장"));
    toolbar->addSeparator();
    standardPrintItem = toolItem(toolbar, "standardPrintItem", QStringLiteral("프린트"));
    printItem = toolItem(toolbar, "printItem", QStringLiteral("보고서 인쇄"));
    toolbar->addSeparator();
    runAgentAppItem = toolItem(toolbar, "runAgentAppItem", QStringLiteral("점검 프로그램"));
    checkListItem = toolItem(toolbar, "checkListItem", QStringLiteral("체크리스트"));
    preferenceItem = toolItem(toolbar, "preferenceItem", QStringLiteral("환경설정"));
    setItemImage(saveItem, "03_sv_01_nm");
    setItemImage(printItem, "05_pr_01_nm");
    setItemImage(runAgentAppItem, "04_ex_02_pu");
    connect(toolbarMenu, &QAction::triggered, this, [this] {
        // isHidden() tells an explicit hide, unlike isVisible(), which is also false while the
        // window itself is not shown.
        toolbar->setHidden(!toolbar->isHidden());
        validateToolbarMenu();
    });
    // The toolbar can also be hidden without this menu item, for instance from the main window's
    // context menu, and the title has to follow.
    connect(toolbar, &QToolBar::visibilityChanged, this, [this] { validateToolbarMenu(); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainSplitView = new QSplitter(Qt::Horizontal, central);
    mainSplitView->setObjectName(QStringLiteral("mainSplitView"));
    fileExplorerView = new QWidget(mainSplitView);
    fileExplorerView->setObjectName(QStringLiteral("fileExplorerView"));
    resultBaseView = new QWidget(mainSplitView);
    resultBaseView->setObjectName(QStringLiteral("resultBaseView"));
    for (QWidget* pane : {fileExplorerView, resultBaseView}) {
        auto* l = new QVBoxLayout(pane);
        l->setContentsMargins(0, 0, 0, 0);
    }
    // Neither pane is narrower than 109 points nor than its content needs, so the
    // window's minimum holds every label of the file lists and of the open form.
    for (QWidget* pane : {fileExplorerView, resultBaseView})
        pane->layout()->addItem(new QSpacerItem(kMinimumPaneWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // The panes are already children of the splitter; adding them again in this order fixes the
    // file pane as index 0 and the result pane as index 1, which the calls below and sizes() rely
    // on.
    mainSplitView->addWidget(fileExplorerView);
    mainSplitView->addWidget(resultBaseView);
    // The file pane keeps its width when the window is resized; only it can collapse.
    mainSplitView->setStretchFactor(0, 0);
    mainSplitView->setStretchFactor(1, 1);
    mainSplitView->setCollapsible(0, true);
    mainSplitView->setCollapsible(1, false);
    mainSplitView->setSizes({m_fileExplorerWidth, 800});
    layout->addWidget(mainSplitView, 1);

    progressBaseView = new QWidget(central);
    progressBaseView->setObjectName(QStringLiteral("progressBaseView"));
    progressBaseView->setFixedHeight(kProgressHeight);
    auto* strip = new QHBoxLayout(progressBaseView);
    strip->setContentsMargins(12, 4, 12, 4);
    progressIndicator = new QProgressBar(progressBaseView);
    progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    progressIndicator->setTextVisible(false);
    progressLabel = new QLabel(progressBaseView);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressLabel->setMinimumWidth(110);
    progressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cancelButton = new QPushButton(QStringLiteral("취소"), progressBaseView);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    strip->addWidget(progressIndicator, 1);
    strip->addWidget(progressLabel);
    strip->addWidget(cancelButton);
    layout->addWidget(progressBaseView);
    setCentralWidget(central);
    // Opens centred in the screen's free area.
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // On the 1366x768 fallback the margins leave 1350x720, which is smaller than 1440x900 and
    // becomes the size. A 1920x1080 area leaves 1904x1032, so the full 1440x900 is used.
    resize(defaultSize(available));
    QRect frame(QPoint(0, 0), size());
    // Centres in the reduced area and not in the whole one, because the allowance is larger at the
    // top (40) than at the bottom (8).
    frame.moveCenter(available.marginsRemoved(kFrameAllowance).center());
    move(frame.topLeft());
}

// Width and height are cut independently: 2000x600 in a 1366x768 area becomes 1350x600.
QSize PXMainWindow::fittedSize(const QSize& size, const QRect& available)
{
    const QRect inside = available.marginsRemoved(kFrameAllowance);
    return size.boundedTo(inside.size());
}

QSize PXMainWindow::defaultSize(const QRect& available)
{
    return fittedSize(kLargestDefault, available);
}

void PXMainWindow::placeWithin(const QSize& size)
{
    const QScreen* screen = this->screen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect inside = screen->availableGeometry().marginsRemoved(kFrameAllowance);
    // resize() holds to the window's minimum size, so the result can be larger than asked; the
    // frame below therefore uses size() and not the argument.
    resize(fittedSize(size, screen->availableGeometry()));
    // The origin stays unless the window would then reach past the free area.
    QRect frame(pos(), this->size());
    // Right and bottom come first, so left and top win when the window is too large. With an
    // inside area from x 8 to 1357, a window 1000 wide at x 500 moves to 358; one 1400 wide first
    // goes to -42 and then back to 8. The title bar thus stays reachable.
    frame.moveRight(std::min(frame.right(), inside.right()));
    frame.moveBottom(std::min(frame.bottom(), inside.bottom()));
    frame.moveLeft(std::max(frame.left(), inside.left()));
    frame.moveTop(std::max(frame.top(), inside.top()));
    move(frame.topLeft());
}

PXMainWindow::~PXMainWindow() = default;

void PXMainWindow::setItemImage(QAction* item, const char* name)
{
    item->setIcon(QIcon(consoleimages::pixmap(name)));
    // A QIcon does not tell the name it was made from, so the name is kept as a property for
    // itemImage().
    item->setProperty("imageName", QString::fromLatin1(name));
}

// Gives an empty string for an action that has not been through setItemImage.
QString PXMainWindow::itemImage(const QAction* item)
{
    return item->property("imageName").toString();
}

void PXMainWindow::validateToolbarMenu()
{
    toolbarMenu->setText(toolbar->isHidden() ? QStringLiteral("도구 막대 보기") : QStringLiteral("도구 막대 가리기"));
}

bool PXMainWindow::isFilePaneCollapsed() const
{
    return mainSplitView->sizes().value(0) == 0;
}

void PXMainWindow::toggleFilePane()
{
    QList<int> sizes = mainSplitView->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (!isFilePaneCollapsed()) {
        // Remembered before the collapse, since the splitter reports 0 afterwards.
        m_fileExplorerWidth = sizes.value(0);
        mainSplitView->setSizes({0, total});
    } else {
        // The window may have shrunk since the collapse, so the kept width is limited to leave the
        // result pane its minimum. With a minimum of 109, a kept 300 and a total of 350 give 241
        // and 109. The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp is undefined.
        const int width = std::clamp(m_fileExplorerWidth, kMinimumPaneWidth, std::max(kMinimumPaneWidth, total - kMinimumPaneWidth));
        mainSplitView->setSizes({width, std::max(0, total - width)});
    }
}
