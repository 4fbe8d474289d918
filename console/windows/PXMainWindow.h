#pragma once
// The console's main window: menus, the toolbar, the split view with the file pane
// on the left and the documents on the right, and the progress strip (a band of 38
// points under the split view, shown while a merge runs). The application delegate
// fills the two panes and answers every command.
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolBar;

class PXMainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kProgressHeight = 38;
    static constexpr int kMinimumPaneWidth = 109;

    explicit PXMainWindow(QWidget* parent = nullptr);
    ~PXMainWindow() override;

    // The size the window opens at on a screen whose free area is `available`: that area
    // less room for the window frame, at most 1440 x 900.
    static QSize defaultSize(const QRect& available);
    // `size` made to fit `available` the way the default does (a size remembered on a
    // larger screen).
    static QSize fittedSize(const QSize& size, const QRect& available);
    // Sizes the window to `size` fitted to its screen and places it inside that screen's
    // free area.
    void placeWithin(const QSize& size);

    // Menu items.
    QAction* newMenu = nullptr;
    QAction* openMenu = nullptr;
    QAction* SaveMenu = nullptr;
    QAction* SaveAsMenu = nullptr;
    QAction* printMenu = nullptr;
    QAction* mergeAllMenu = nullptr;
    QAction* quitMenu = nullptr;
    QAction* runAgentAppMenu = nullptr;
    QAction* checkListMenu = nullptr;
    QAction* ledgerpullMenu = nullptr;
    QAction* preferenceMenu = nullptr;
    QAction* fileFinderMenu = nullptr;
    QAction* toolbarMenu = nullptr;
    // Toolbar items.
    QToolBar* toolbar = nullptr;
    QAction* newItem = nullptr;
    QAction* openItem = nullptr;
    QAction* saveItem = nullptr;
    QAction* standardPrintItem = nullptr; // the platform's print item (lower-cased test)
    QAction* printItem = nullptr;         // the console's own print button (exact test)
    QAction* runAgentAppItem = nullptr;
    QAction* checkListItem = nullptr;
    QAction* preferenceItem = nullptr;
    // The split view and its two panes.
    QSplitter* mainSplitView = nullptr;
    QWidget* fileExplorerView = nullptr;
    QWidget* resultBaseView = nullptr;
    // The progress strip.
    QWidget* progressBaseView = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QLabel* progressLabel = nullptr;
    QPushButton* cancelButton = nullptr;

    // Shows the named image on a toolbar item and remembers the name (property
    // "imageName").
    static void setItemImage(QAction* item, const char* name);
    static QString itemImage(const QAction* item);

    // The menu item that shows or hides the toolbar reads "도구 막대 가리기" while the
    // toolbar is visible and "도구 막대 보기" while it is hidden.
    void validateToolbarMenu();
    // The file pane is collapsed (width 0).
    bool isFilePaneCollapsed() const;
    // Hides the file pane when it is shown, shows it when hidden.
    void toggleFilePane();

private:
    int m_fileExplorerWidth = 280;
};
