#pragma once
// The left pane of the console's main window: one list per checkout folder (per-PC
// results, merged lists, investigation results). A double click opens files; the
// context menu of the per-PC and result lists opens, deletes, reveals, merges and
// reloads. The lists are rebuilt from disk on every initFileArr / updateTlsFiles.
#include "console/FilePaneLists.h"
#include "platform/ui/ListTableModel.h"

#include <QTableView>
#include <QWidget>

class QMenu;
class QAction;
class PXFileTabViewController;

class PXFileTabViewControllerDelegate {
public:
    virtual ~PXFileTabViewControllerDelegate() = default;
    // Open these files, in order.
    virtual void fileTabViewController_didDoubleClick(PXFileTabViewController* pane, const QStringList& paths) = 0;
    // Merge these files; `isHRFFiles` is set for per-PC results.
    virtual void fileTabViewController_mergeFiles(PXFileTabViewController* pane, const QStringList& paths,
                                                  bool isHRFFiles) = 0;
    // A merge runs.
    virtual bool isMerging() const = 0;
    // Close the tab of a deleted file (asking first when it has unsaved changes).
    virtual void fileTabViewController_removeTabWithFilePath(PXFileTabViewController* pane, const QString& path) = 0;
    // The parent of the pane's alerts.
    virtual QWidget* window() const = 0;
};

// A list whose right-click keeps the selection and remembers the row it hit.
class PXFileListView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // The row the last right-click hit; -1 when it hit no row.
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }
    QList<int> selectedRows() const;

signals:
    void rightClicked(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_clickedRow = -1;
};

class PXFileTabViewController : public QWidget {
    Q_OBJECT
public:
    using ListModel = platform::ui::ListTableModel<QString>;

    explicit PXFileTabViewController(QWidget* parent = nullptr);
    ~PXFileTabViewController() override;

    PXFileTabViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXFileTabViewControllerDelegate* delegate) { m_delegate = delegate; }

    // Rebuilds and redisplays all three lists.
    void initFileArr();
    // Rebuilds and redisplays the merged-list list only.
    void updateTlsFiles();

    const QStringList& hrfFileArr() const { return m_hrfFileArr; }
    const QStringList& tlsFileArr() const { return m_tlsFileArr; }
    const QStringList& rstFileArr() const { return m_rstFileArr; }

    PXFileListView* hrfTableView() const { return m_hrfTableView; }
    PXFileListView* tlsTableView() const { return m_tlsTableView; }
    PXFileListView* rstTableView() const { return m_rstTableView; }
    ListModel* model(filepane::List list) const;
    QMenu* rightClickMenu() const { return m_rightClickMenu; }

    // Double clicks: the selected rows of that list, in row order, are opened.
    void doubleClickOnHRFTable();
    void doubleClickOnTLSTable();
    void doubleClickOnRSTTable();
    // Sets the menu's items for the list right-clicked last.
    void menuWillOpen();
    // The menu's commands; each does nothing when its item has no target.
    void openFile();
    void removeFile();
    void showInFinder();
    void mergeFile();
    void reload();

    // A right-click on `view` at its row `row` (-1: no row): the other list's clicked
    // row is cleared, and the menu's items are set (menuWillOpen).
    void prepareMenu(PXFileListView* view, int row);

private:
    struct MenuTarget {
        filepane::List list = filepane::List::RST;
        PXFileListView* view = nullptr;
        QStringList* files = nullptr;
    };
    MenuTarget rightClicked();
    // The paths a command of the menu acts on.
    QStringList commandPaths();
    QAction* action(filepane::MenuItem item) const;
    void openRows(PXFileListView* view, const QStringList& files);
    void rebuild(filepane::List list);
    PXFileListView* makeList(filepane::List list, const QString& title);

    PXFileTabViewControllerDelegate* m_delegate = nullptr;
    QStringList m_hrfFileArr;
    QStringList m_tlsFileArr;
    QStringList m_rstFileArr;
    QMenu* m_rightClickMenu = nullptr;
    PXFileListView* m_hrfTableView = nullptr;
    PXFileListView* m_tlsTableView = nullptr;
    PXFileListView* m_rstTableView = nullptr;
    ListModel* m_hrfModel = nullptr;
    ListModel* m_tlsModel = nullptr;
    ListModel* m_rstModel = nullptr;
    QList<QAction*> m_actions; // in MenuItem order
    QList<bool> m_targeted;    // in MenuItem order
};
