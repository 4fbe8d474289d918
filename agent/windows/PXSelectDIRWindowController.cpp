/*
 * Shows volumes and their folders as a tree of tick boxes in a window of its own. Both
 * constructors choose a store, build the tick model on it and leave the rest to build, which needs
 * m_ticks to exist.
 */
#include "agent/windows/PXSelectDIRWindowController.h"

#include <QTreeView>
#include <QVBoxLayout>

PXSelectDIRWindowController::PXSelectDIRWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window), m_ownStore(std::make_unique<SettingsFolderSetsStore>())
{
    // m_ownStore is declared before m_ticks, so it is destroyed after the model that was built on
    // it.
    m_ticks = std::make_unique<FolderTickModel>(*m_ownStore);
    build(FolderTickModel::mountedVolumes());
}

PXSelectDIRWindowController::PXSelectDIRWindowController(const QList<FolderTickModel::Volume>& volumes,
                                                         FolderSetsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    m_ticks = std::make_unique<FolderTickModel>(store);
    build(volumes);
}

PXSelectDIRWindowController::~PXSelectDIRWindowController() = default;

void PXSelectDIRWindowController::build(const QList<FolderTickModel::Volume>& volumes)
{
    setWindowTitle(QStringLiteral("폴더 선택"));
    m_ticks->setVolumes(volumes);
    m_model = new FolderTreeModel(*m_ticks, this);
    m_view = makeFolderOutlineView(m_model, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    resize(420, 480);
    // Without a volume there is no first row to expand.
    if (!m_ticks->roots().empty())
        m_view->expand(m_model->index(0, 0));
}

void PXSelectDIRWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_ticks->displayed();
}
