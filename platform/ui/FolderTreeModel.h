#pragma once
// The folder outline's item model over a FolderTickModel, shared by the agent's folder
// picker and the console's preferences.
#include "platform/Worker.h"
#include "platform/ui/FolderTickModel.h"

#include <QAbstractItemModel>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>

// The outline's data source: one column, the node's name with its icon and tick box.
// A folder's children are listed when the view first asks for them (its expansion), never
// ahead: until then it counts as having some. The roots of the tick model must not
// change while this model lives.
class QTreeView;
class QWidget;

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Listing {
        // On the GUI thread, when the view first asks for the children.
        OnDemand,
        // On a worker, one folder at a time: the view's expansion asks for it, and the
        // children are inserted (and ticked from the sets) when it is done, so a folder
        // of many thousands never stalls the window.
        OnWorker
    };

    explicit FolderTreeModel(FolderTickModel& ticks, QObject* parent = nullptr, Listing listing = Listing::OnDemand);
    ~FolderTreeModel() override;

    static PXFolderInfo* nodeOf(const QModelIndex& index);
    QModelIndex indexOf(PXFolderInfo* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A listing on the worker is under way or waiting.
    bool isListing() const { return m_current != nullptr || !m_queue.empty(); }

    // Called after each tick the user changes through the model.
    void setTickObserver(std::function<void()> observer) { m_tickObserver = std::move(observer); }

    // The view expanded or collapsed a row.
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);

signals:
    // The children of `index` were inserted after a listing on the worker.
    void folderListed(const QModelIndex& index);

private:
    void refreshTicks();
    void tickChildrenShown(PXFolderInfo* node, const QModelIndex& index);
    void listNext();
    void listed(const QStringList& names);

    FolderTickModel& m_ticks;
    std::function<void()> m_tickObserver;
    const Listing m_listing;
    std::deque<PXFolderInfo*> m_queue;
    PXFolderInfo* m_current = nullptr;
    // Expanded before their listing came: ticked from the sets once it does.
    QSet<PXFolderInfo*> m_expandWhenListed;
    // Last, so its run is joined before anything it reports to goes.
    std::unique_ptr<platform::Worker> m_worker;
};

// The outline's view over `model` ("listOutlineView"): one column without a header, rows
// of one height (so a folder of thousands lays out at once), and its expansions and
// collapses reported to the model.
QTreeView* makeFolderOutlineView(FolderTreeModel* model, QWidget* parent);
