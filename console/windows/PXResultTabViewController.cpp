/*
 * Keeps open documents as tabs, tying a key, which is a file path or a generated name, to a button
 * and a page in m_documents. The order, slot, active tab and overflow list live in m_strip, so a
 * change there has to be followed by syncStrip and reloadOverflow to reach the widgets. Opening
 * and creating documents both end in addTab, which registers the tab and then activates it, and
 * activation reports the key to the delegate. Closing asks about unsaved changes first, then
 * discards or saves, and ends in removeTabViewButtonWithTabButton. Saves can let events run, so
 * the code looks the form up again afterwards before touching its tab.
 */
#include "console/windows/PXResultTabViewController.h"

#include "console/TlsDocument.h"
#include "console/windows/ConsoleAlerts.h"
#include "console/windows/PXFileTabViewController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXRSTFormViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NativeName.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using consoledocs::DocumentType;
using platform::ui::dialogs;

PXTabViewItem::PXTabViewItem(const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
{
    // setForm adds the form through layout(), so the layout has to exist from construction on.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Adding the form to the layout makes it a child of this page, so it is deleted together with the
// page. A null form leaves the page empty, which is what a file with an unknown suffix gets.
void PXTabViewItem::setForm(PXFormViewController* form)
{
    m_form = form;
    if (form)
        layout()->addWidget(form);
}

PXResultTabViewController::PXResultTabViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PXResultTabViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tabItemView = new QWidget(this);
    m_tabItemView->setObjectName(QStringLiteral("tabItemView"));
    m_tabItemView->setFixedHeight(PXCustomTabViewItem::kHeight);
    // The strip stays hidden until addTab shows it for the first document; after that syncStrip
    // follows stripVisible().
    m_tabItemView->hide();
    layout->addWidget(m_tabItemView);

    m_indexButton = new QPushButton(QStringLiteral("»"), m_tabItemView);
    m_indexButton->setObjectName(QStringLiteral("indexButton"));
    m_indexButton->setToolTip(QStringLiteral("열린 문서 더 보기"));
    // Four points shorter than the strip: placeIndexButton puts it at y = 2, which leaves 2 points
    // free above and 2 below.
    m_indexButton->setFixedSize(kIndexButtonWidth, PXCustomTabViewItem::kHeight - 4);
    m_indexButton->hide();
    connect(m_indexButton, &QPushButton::clicked, this, &PXResultTabViewController::openHiddenFileList);

    m_tabView = new QStackedWidget(this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    layout->addWidget(m_tabView, 1);
    connect(m_tabView, &QStackedWidget::currentChanged, this, [this] {
        // The selected item's form is the current one.
        auto* item = qobject_cast<PXTabViewItem*>(m_tabView->currentWidget());
        // With an empty stack currentWidget() is null, the cast gives null, and no stale form is
        // kept as the current one.
        m_currentViewController = item ? item->form() : nullptr;
    });

    // Child of the controller but not part of its layout, so it floats over the pages and keeps
    // the position openHiddenFileList gives it.
    m_hiddenFileBaseView = new QWidget(this);
    m_hiddenFileBaseView->setObjectName(QStringLiteral("hiddenFileBaseView"));
    m_hiddenFileBaseView->setAutoFillBackground(true);
    m_hiddenFileBaseView->resize(240, 200);
    auto* popupLayout = new QVBoxLayout(m_hiddenFileBaseView);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    // Rows hold full keys in the order of m_strip.overflow() and show just the file name. The
    // order matters: a double-click passes on a row number, which is looked up in that same list.
    m_hiddenModel = new platform::ui::ListTableModel<QString>(
        {platform::ui::TableColumn<QString>(QStringLiteral("문서"),
                                            [](const QString& key) { return platform::displayNativeName(QFileInfo(key).fileName()); })},
        this);
    m_hiddenFileView = new QTableView(m_hiddenFileBaseView);
    m_hiddenFileView->setObjectName(QStringLiteral("hiddenFileView"));
    m_hiddenFileView->setModel(m_hiddenModel);
    platform::ui::readOnlyRows(m_hiddenFileView);
    m_hiddenFileView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_hiddenFileView->horizontalHeader()->hide();
    m_hiddenFileView->horizontalHeader()->setStretchLastSection(true);
    popupLayout->addWidget(m_hiddenFileView);
    m_hiddenFileBaseView->hide();
    connect(m_hiddenFileView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClickOnHiddenViewTable(index.row()); });

    placeIndexButton();
    m_strip.awake();
}

PXResultTabViewController::~PXResultTabViewController() = default;

QWidget* PXResultTabViewController::sheetParent() const
{
    // The const_cast is needed because this const method may have to return the controller itself
    // as a plain QWidget, when there is no delegate or the delegate has no window.
    return m_delegate && m_delegate->window() ? m_delegate->window() : const_cast<PXResultTabViewController*>(this);
}

// ---- opening ------------------------------------------------------------------------

void PXResultTabViewController::addResultViewWithFilePath(const QString& path)
{
    // Queued, so the tab is built after the current event handler has returned. With this as the
    // context object, a call still waiting is dropped if the controller is destroyed first.
    QMetaObject::invokeMethod(this, [this, path] { openFileNow(path); }, Qt::QueuedConnection);
}

void PXResultTabViewController::addMergedListView(const QString& path, std::unique_ptr<TlsDocument> document)
{
    // Capturing a unique_ptr would make the lambda move-only. The shared_ptr keeps it copyable and
    // still lets its body, whose captures are const, move the document out.
    auto held = std::make_shared<std::unique_ptr<TlsDocument>>(std::move(document));
    QMetaObject::invokeMethod(this, [this, path, held] { openFileNow(path, std::move(*held)); }, Qt::QueuedConnection);
}

// Opens a path, or brings its tab to the front if it has one; a document passed in for a path that
// is already open is then dropped. For a new path, m_makers.forFile takes precedence when set,
// otherwise the lower-cased suffix picks the form, so "A.HRF" is treated as "hrf". An unknown
// suffix still gets a tab, with an empty page.
void PXResultTabViewController::openFileNow(const QString& path, std::unique_ptr<TlsDocument> document)
{
    QString key = path;
    if (!m_documents.contains(key)) {
        // The same file spelt another way has its tab too.
        for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
            PXFormViewController* form = it->item ? it->item->form() : nullptr;
            // New documents are left out of the comparison because their key is a generated name,
            // not a path on disk.
            if (!(form && form->isNewFile()) && consoledocs::samePath(it.key(), path)) {
                key = it.key();
                break;
            }
        }
    }
    // Looked up again because the loop may have replaced key with the spelling the open tab uses.
    if (m_documents.contains(key)) {
        activeWithButton(m_documents.value(key).button);
    } else {
        const QString label = platform::displayNativeName(QFileInfo(path).fileName());
        const QString ext = QFileInfo(path).suffix().toLower();
        PXFormViewController* form = nullptr;
        if (m_makers.forFile)
            form = m_makers.forFile(path);
        else if (ext == QLatin1String("hrf"))
            form = new PXHRFFormViewController(path);
        else if (ext == QLatin1String("rst"))
            form = new PXRSTFormViewController(std::optional<QString>(path));
        else if (ext == QLatin1String("tls") && document)
            form = new PXTLSFormViewController(path, std::move(document));
        else if (ext == QLatin1String("tls"))
            form = new PXTLSFormViewController(path);
        addTab(path, label, form, true);
    }
    // Adding or activating a tab can change which tabs fit, so the overflow list is brought up to
    // date here; addTab leaves this to its callers.
    reloadOverflow();
    if (m_delegate && m_delegate->fileTabViewController())
        m_delegate->fileTabViewController()->updateTlsFiles();
}

// Builds the page and button for a key and registers them. The entry must be in m_documents before
// activate runs, because syncStrip and the selection find the widgets through it, and the strip
// must be given the same key or the two records come apart.
void PXResultTabViewController::addTab(const QString& key, const QString& label, PXFormViewController* form,
                                       bool fromFile)
{
    m_tabItemView->show();
    auto* item = new PXTabViewItem(label, m_tabView);
    item->setFilePath(key);
    if (form) {
        form->setDelegate(this);
        item->setForm(form);
    }
    auto* button = new PXResultTabButton(m_tabItemView);
    button->setDelegate(this);
    button->setFilePath(key);
    button->setStringValue(label);
    button->setObjectName(QStringLiteral("tabButton"));
    // fromFile is fixed when the tab is made: a click on a file's tab activates with On, a click
    // on a new document's tab with With. The value stays the same even if the document is later
    // saved to a file.
    connect(button, &QAbstractButton::clicked, this, [this, b = QPointer<PXResultTabButton>(button), fromFile] {
        if (!b)
            return;
        if (fromFile)
            activeOnButton(b);
        else
            activeWithButton(b);
    });
    m_documents.insert(key, Document{button, item});
    m_tabView->addWidget(item);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    m_strip.add(key);
    activate(key, Activation::With);
}

// Opens a result as a new document. The counter goes up for each one and is not lowered when a tab
// closes, so after documents 1 and 2 the next is 3 even if 1 is gone. This matters because the
// name is also the key in m_documents.
void PXResultTabViewController::addRSTViewWithFileRST(std::unique_ptr<FileRST> result)
{
    ++m_newRSTFileIndex;
    const QString name = QStringLiteral("새 RST 문서%1").arg(m_newRSTFileIndex);
    PXFormViewController* form = m_makers.forNewRST ? m_makers.forNewRST() : new PXRSTFormViewController(std::nullopt);
    form->setDelegate(this);
    // A form from m_makers may be of another class; the result is then not handed over and is
    // destroyed on return.
    if (auto* rstForm = qobject_cast<PXRSTFormViewController*>(form))
        rstForm->setRSTFile(std::move(result));
    form->setNeedSave(true);
    // The form gets the same string as the tab's key, since there is no file path yet.
    form->setFilePath(name);
    addTab(name, name, form, false);
    reloadOverflow();
}

// Same steps as addRSTViewWithFileRST, with a counter of its own, but the form is built from the
// four strings instead of a finished result.
void PXResultTabViewController::addNewHRFViewWithComputerName(const QString& computerName, const QString& companyName,
                                                              const QString& userName, const QString& pcType)
{
    ++m_newHRFFileIndex;
    const QString name = QStringLiteral("새 HRF 문서%1").arg(m_newHRFFileIndex);
    PXFormViewController* form =
        m_makers.forNewHRF ? m_makers.forNewHRF(computerName, companyName, userName, pcType)
                           : new PXHRFFormViewController(computerName, companyName, userName, pcType);
    form->setDelegate(this);
    form->setNeedSave(true);
    form->setFilePath(name);
    addTab(name, name, form, false);
    reloadOverflow();
}

PXFormViewController* PXResultTabViewController::currentViewController() const
{
    return m_currentViewController;
}

// ---- selecting and laying out -------------------------------------------------------

void PXResultTabViewController::activate(const QString& key, Activation how)
{
    // The strip is changed first, because syncStrip then copies its new state to the buttons.
    switch (how) {
    case Activation::With:
        m_strip.activeWithButton(key);
        break;
    case Activation::On:
        m_strip.activeOnButton(key);
        break;
    case Activation::WhenDelete:
        m_strip.activeButtonWhenDelete(key);
        break;
    }
    syncStrip();
    // value() yields an empty entry for an unknown key, so the checks on item and button below
    // also cover a key without a tab.
    const Document d = m_documents.value(key);
    // When a tab is being closed, removeTabViewButtonWithTabButton has already selected the next
    // page, so it isn't selected a second time here.
    if (d.item && how != Activation::WhenDelete)
        selectItem(d.item);
    if (d.button)
        d.button->raise();
    // Raised after the tab button, so the overflow button ends up on top where the two overlap.
    m_indexButton->raise();
    if (m_delegate)
        m_delegate->resultTabViewController_selectFile(this, key);
}

void PXResultTabViewController::activeWithButton(PXResultTabButton* button)
{
    if (button)
        activate(button->filePath(), Activation::With);
}

void PXResultTabViewController::activeOnButton(PXResultTabButton* button)
{
    if (button)
        activate(button->filePath(), Activation::On);
}

void PXResultTabViewController::activeButtonWhenDeleteWithButton(PXResultTabButton* button)
{
    if (button)
        activate(button->filePath(), Activation::WhenDelete);
}

// The form is set here as well as in the currentChanged handler, because the stack emits nothing
// when the item is already its current page.
void PXResultTabViewController::selectItem(PXTabViewItem* item)
{
    m_tabView->setCurrentWidget(item);
    m_currentViewController = item->form();
}

// Copies index, slot and active state from the strip to the buttons, then the visibility of the
// overflow button and of the whole strip. It decides nothing itself, so it can be called again at
// no risk to the order. A strip tab without a button is skipped.
void PXResultTabViewController::syncStrip()
{
    for (const TabStrip::Tab& t : m_strip.tabs()) {
        PXResultTabButton* b = m_documents.value(t.key).button;
        if (!b)
            continue;
        b->setIndex(t.index);
        b->setViewIndex(t.slot);
        if (t.slot != TabStrip::kHidden)
            b->show();
        b->setActive(t.active);
    }
    m_indexButton->setVisible(m_strip.indexButtonVisible());
    m_tabItemView->setVisible(m_strip.stripVisible());
}

void PXResultTabViewController::reloadOverflow()
{
    // An unchanged list is not set again, so a call that alters nothing leaves the model alone.
    if (m_hiddenModel->rows() != m_strip.overflow())
        m_hiddenModel->setRows(m_strip.overflow());
    m_indexButton->setVisible(m_strip.indexButtonVisible());
}

void PXResultTabViewController::openHiddenFileList()
{
    // The overflow button toggles the pop-up: a second click closes it.
    if (m_hiddenFileBaseView->isVisible()) {
        m_hiddenFileBaseView->hide();
        return;
    }
    reloadOverflow();
    const QPoint p = m_indexButton->mapTo(this, QPoint(0, 0));
    const QSize size = m_hiddenFileBaseView->size();
    // The pop-up hangs below the overflow button, its right edge 10 points past the
    // button's left edge.
    m_hiddenFileBaseView->move(std::max(0, p.x() + 10 - size.width()), p.y() + m_indexButton->height());
    m_hiddenFileBaseView->show();
    m_hiddenFileBaseView->raise();
}

void PXResultTabViewController::doubleClickOnHiddenViewTable(int row)
{
    const QStringList entries = m_strip.overflow();
    if (row < 0 || row >= entries.size())
        return;
    // The key is read before the strip is changed, since the row may stand for another document
    // afterwards.
    const QString key = entries.at(row);
    m_strip.activateOverflowRow(row);
    activate(key, Activation::With);
    reloadOverflow();
    m_hiddenFileBaseView->hide();
}

// Keeps the overflow button at the right edge, or at 0 if the widget is narrower than the button.
// The strip is given the same x, so its idea of the button's place must be updated whenever the
// button moves.
void PXResultTabViewController::placeIndexButton()
{
    const int x = std::max(0, width() - kIndexButtonWidth);
    m_indexButton->move(x, 2);
    m_strip.setIndexButtonX(x);
}

void PXResultTabViewController::windowDidResize()
{
    placeIndexButton();
    // The button's new x has reached the strip by now. False means there is nothing to copy to the
    // widgets, which spares the work on most steps of a drag.
    if (!m_strip.windowDidResize())
        return;
    syncStrip();
    reloadOverflow();
    for (const TabStrip::Tab& t : m_strip.tabs()) {
        // Index and slot only: the keys are file names made of company and user names.
        qCDebug(lcConsole).noquote() << QStringLiteral("tab %1 : %2").arg(t.index).arg(t.slot);
    }
}

void PXResultTabViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    windowDidResize();
}

// ---- closing ------------------------------------------------------------------------

void PXResultTabViewController::removeTabWithFilePath(const QString& path)
{
    // Takes the same route as the close button on a tab, so unsaved changes are asked about here
    // too. A path without a tab does nothing.
    if (PXResultTabButton* b = buttonForKey(path))
        customTabViewItemDidSelectDelete(b);
}

// Closes a tab at once if its form has nothing to save, or has no form at all; otherwise a sheet
// asks first. The first button saves and then closes, the third closes and loses the changes, and
// the second cancels, which needs no branch because nothing happens.
void PXResultTabViewController::customTabViewItemDidSelectDelete(PXCustomTabViewItem* tabButton)
{
    auto* button = qobject_cast<PXResultTabButton*>(tabButton);
    if (!button)
        return;
    const QString key = button->filePath();
    PXFormViewController* form = formForKey(key);
    if (form && form->isNeedSave()) {
        platform::ui::Alert question;
        question.message = QStringLiteral("%1\n 변경된 내용이 있습니다. 저장하시겠습니까?").arg(key);
        question.buttons = {QStringLiteral("예"), QStringLiteral("취소"), QStringLiteral("아니오")};
        // The tab can be removed by other means while the sheet is open; the guard then turns null
        // and the answer is ignored.
        QPointer<PXResultTabButton> guard(button);
        dialogs().beginSheet(question, sheetParent(), [this, guard, key](int answer) {
            if (!guard)
                return;
            if (answer == platform::ui::kAlertFirstButtonReturn) {
                // Queued so that the sheet's callback finishes before the save starts, which may
                // open a panel on the same parent.
                QMetaObject::invokeMethod(this, [this, key] { saveThread(key, false); }, Qt::QueuedConnection);
            } else if (answer == platform::ui::kAlertThirdButtonReturn) {
                removeTabViewButtonWithTabButton(guard);
            }
        });
    } else {
        removeTabViewButtonWithTabButton(button);
    }
    // Tabs with an empty page do not count here: the delegate is told that nothing is selected
    // once no remaining page holds a form.
    bool anyForm = false;
    for (const Document& d : std::as_const(m_documents))
        anyForm = anyForm || (d.item && d.item->form());
    if (!anyForm && m_delegate)
        m_delegate->resultTabViewControllerDeselectAllFile(this);
}

void PXResultTabViewController::saveThread(const QString& key, bool needOpen)
{
    saveFileTabName(key, needOpen);
}

// Saves a document and closes its tab if that worked. A document that has a file is saved under
// its key without asking; a new one goes through the save panel, and its tab closes from the
// panel's callback, after this method has returned.
void PXResultTabViewController::saveFileTabName(const QString& key, bool needOpen)
{
    PXFormViewController* form = formForKey(key);
    if (!form)
        return;
    if (!form->isNewFile()) {
        if (m_delegate && m_delegate->resultTabViewController_saveWithPath(this, key))
            removeTabIfSaved(key);
        return;
    }
    DocumentType type = DocumentType::None;
    platform::ui::SavePanel panel;
    panel.fileName = getDefaultFileNameWithName(key, &type);
    // A result that its form reports as not ready to save ends here, before any panel appears, and
    // its tab stays.
    if (type == DocumentType::Result && !form->canSave())
        return;
    // These two types get a preset folder and file type; for the others the panel keeps its
    // defaults.
    if (type == DocumentType::PerPc || type == DocumentType::Result) {
        const auto setup = consoledocs::panelFor(type);
        panel.directory = setup->folder;
        panel.fileTypes = {setup->fileType};
    }
    QPointer<PXFormViewController> guard(form);
    dialogs().beginSavePanel(panel, sheetParent(), platform::ui::askingAtLinks(sheetParent(), [this, guard, key, needOpen](const QString& path) {
        // An empty path means no file was chosen. The other two tests catch a tab that was closed
        // while the panel was open, or a key that now belongs to a different form.
        if (path.isEmpty() || !guard || formForKey(key) != guard)
            return;
        // Writing over a file that is open in another tab would leave that tab showing old
        // content, so the save is refused.
        if (isHeldByAnotherTab(path, key)) {
            dialogs().runAlert(consolealerts::heldByAnotherTab(path), sheetParent());
            return;
        }
        if (m_delegate && m_delegate->resultTabViewController_saveWithPathNewFileName(this, key, path, needOpen))
            removeTabIfSaved(key);
    }));
}

// False means the tab stays because its form has changes again. A key that no longer has a tab
// gives true, since there is nothing left to close.
bool PXResultTabViewController::removeTabIfSaved(const QString& key)
{
    // A change made while the save ran is not in the file: its tab stays, unsaved.
    const PXFormViewController* form = formForKey(key);
    if (form && form->isNeedSave())
        return false;
    removeTabViewButtonWithTabButton(buttonForKey(key));
    return true;
}

void PXResultTabViewController::removeTabViewButtonWithTabButton(PXResultTabButton* button)
{
    if (!button)
        return;
    // Copied first, because the key is still needed after the button has been scheduled for
    // deletion.
    const QString key = button->filePath();
    const Document d = m_documents.value(key);
    if (d.item) {
        // removeWidget does not delete the page. deleteLater is used for page and button because
        // this can run inside a call that came from one of them, such as a click on the button.
        m_tabView->removeWidget(d.item);
        d.item->hide();
        d.item->deleteLater();
    }
    button->hide();
    button->deleteLater();
    m_documents.remove(key);
    // The strip chooses the tab that follows. The stack may already have moved to another page by
    // itself when the old one was removed, so the strip's choice is selected explicitly below.
    const std::optional<QString> next = m_strip.remove(key);
    if (next) {
        const Document n = m_documents.value(*next);
        if (n.item)
            selectItem(n.item);
    } else {
        m_currentViewController = nullptr;
    }
    reloadOverflow();
    if (m_strip.overflow().isEmpty())
        m_hiddenFileBaseView->hide();
    if (next)
        activate(*next, Activation::WhenDelete);
    // activate has done this already when there is a next tab; after the last one is closed, this
    // call is what updates the strip's visibility.
    syncStrip();
}

// ---- saving -------------------------------------------------------------------------

bool PXResultTabViewController::isNewFileWithFilePath(const QString& key) const
{
    const PXFormViewController* form = formForKey(key);
    return form && form->isNewFile();
}

// Saves to path and makes the tab belong to it. If path is already a key, that tab is saved;
// otherwise it is the selected one. So with "새 HRF 문서1" selected and "/docs/a.hrf" given, the
// document is written there and its tab moves to the key "/docs/a.hrf".
bool PXResultTabViewController::saveCurrentFileTabWithFilePath(const QString& path)
{
    const QString selected = selectedFileName();
    const QString key = m_documents.contains(path) ? path : selected;
    PXFormViewController* form = formForKey(key);
    if (!form)
        return false;
    // The save waits for its worker while events are handled: the tab may be gone after,
    // and the document may have changed since its snapshot.
    QPointer<PXFormViewController> guard(form);
    // Taken before the save, so that changes made while it runs are not counted as saved.
    const quint64 count = form->changeCount();
    if (!form->saveCurrentFileWithFilePath(path))
        return false;
    // The file has been written, so this is a success even though there is no tab left to update.
    if (!guard || formForKey(key) != guard)
        return true;
    // The key is held in m_documents, the strip, the button and the page. They have to change
    // together, because clicks and closing start from the button's path and look up the rest with
    // it.
    if (key != path) {
        Document d = m_documents.take(key);
        m_documents.insert(path, d);
        m_strip.rename(key, path);
        if (d.button) {
            d.button->setFilePath(path);
            d.button->setStringValue(platform::displayNativeName(QFileInfo(path).fileName()));
        }
        if (d.item) {
            d.item->setFilePath(path);
            d.item->setLabel(platform::displayNativeName(QFileInfo(path).fileName()));
        }
    }
    // Saved under a name, the document is that file's from now on: its tab guards the
    // file against other tabs' saves and a second opening, and the save command writes
    // to it without asking for a name again.
    form->setNewFile(false);
    form->setSavedAt(count);
    return true;
}

// Writes the document to another path but, unlike saveCurrentFileTabWithFilePath, leaves the tab
// under its old key. With needOpen the written file is opened in a tab of its own, queued, so that
// tab does not exist yet when this returns.
bool PXResultTabViewController::saveFileTabWithName(const QString& key, const QString& newFilePath, bool needOpen)
{
    PXFormViewController* form = formForKey(key);
    if (!form)
        return false;
    QPointer<PXFormViewController> guard(form);
    const quint64 count = form->changeCount();
    if (!form->saveCurrentFileWithFilePath(newFilePath))
        return false;
    if (guard)
        guard->setSavedAt(count);
    if (needOpen)
        addResultViewWithFilePath(newFilePath);
    return true;
}

bool PXResultTabViewController::saveCurrentFileTabWithNewFilePath(const QString& path)
{
    const QString selected = selectedFileName();
    if (selected.isEmpty())
        return false;
    return saveFileTabWithName(selected, path, true);
}

// Saves one document at quit time without asking anything. A new document has no file to write to,
// so it is reported as NewDocument for the caller to deal with; Failed also covers a missing
// delegate.
PXResultTabViewController::ExitSave PXResultTabViewController::saveFileTabWhenExitName(const QString& key)
{
    PXFormViewController* form = formForKey(key);
    if (!form)
        return ExitSave::Saved; // nothing of it left to save
    if (form->isNewFile())
        return ExitSave::NewDocument;
    if (!m_delegate || !m_delegate->resultTabViewController_saveWithPath(this, key))
        return ExitSave::Failed;
    // Changed during its save: the tab stays and the next quit-time sheet lists it.
    removeTabIfSaved(key);
    return ExitSave::Saved;
}

// Suggests a file name according to the kind of form. type may be null, and it is written only
// when the form is recognised, so callers set a starting value, as saveFileTabName does with None.
// An unknown key falls through the casts and gives an empty name.
QString PXResultTabViewController::getDefaultFileNameWithName(const QString& key, DocumentType* type) const
{
    PXFormViewController* form = formForKey(key);
    const QDateTime now = platform::Clock::now();
    if (auto* hrfForm = qobject_cast<PXHRFFormViewController*>(form)) {
        QString group;
        QString user;
        if (FileHRF* hrf = hrfForm->hrf()) {
            // Without this table, or with no row in it, group and user stay empty and the name is
            // made from empty strings.
            if (Table* info = hrf->getTableByTag(QStringLiteral("#USERINFO")); info && info->getCount() > 0) {
                group = info->select(0, QStringLiteral("GROUP_NAME"));
                user = info->select(0, QStringLiteral("USER_NAME"));
            }
        }
        if (type)
            *type = DocumentType::PerPc;
        return consoledocs::perPcDefaultName(group, user, now);
    }
    if (qobject_cast<PXTLSFormViewController*>(form)) {
        if (type)
            *type = DocumentType::Merged;
        return consoledocs::mergedDefaultName(now);
    }
    if (auto* rstForm = qobject_cast<PXRSTFormViewController*>(form)) {
        if (type)
            *type = DocumentType::Result;
        return consoledocs::resultDefaultName(rstForm->companyName(), now);
    }
    return QString();
}

QString PXResultTabViewController::getDefaultFileName(DocumentType* type) const
{
    return getDefaultFileNameWithName(selectedFileName(), type);
}

QString PXResultTabViewController::selectedFileName() const
{
    return m_strip.selectedKey();
}

// ---- form protocol ------------------------------------------------------------------

void PXResultTabViewController::formViewController_needSave(PXFormViewController* form, bool needSave)
{
    (void)form;
    setNeedSave(needSave);
}

void PXResultTabViewController::formViewController_saveWithPath(PXFormViewController* form,
                                                                const std::optional<QString>& path)
{
    const QString key = keyOf(form);
    // A path equal to the form's own key, or no path at all, goes straight to the delegate;
    // another path is refused if a different tab has that file open.
    if (path && *path != key && isHeldByAnotherTab(*path, key)) {
        dialogs().runAlert(consolealerts::heldByAnotherTab(*path), sheetParent());
        return;
    }
    if (m_delegate)
        m_delegate->resultTabViewController_saveWithPath(this, path);
}

void PXResultTabViewController::tlsFormViewController(PXFormViewController* form, std::unique_ptr<FileRST> result)
{
    (void)form;
    // The result made by a merged list becomes a new, unsaved document in its own tab.
    addRSTViewWithFileRST(std::move(result));
}

// ---- state --------------------------------------------------------------------------

bool PXResultTabViewController::isNeedSave() const
{
    // The selected document's own flag: a form in the background reporting its flag
    // must not enable saving for the one in front.
    const PXFormViewController* form = formForKey(selectedFileName());
    return form && form->isNeedSave();
}

// Sends the delegate the select-file call again for the tab in front, whichever form reported the
// change. Without a selected tab nothing is sent.
void PXResultTabViewController::setNeedSave(bool needSave)
{
    (void)needSave; // the selected form keeps its own flag
    const QString selected = selectedFileName();
    if (m_delegate && !selected.isEmpty())
        m_delegate->resultTabViewController_selectFile(this, selected);
}

// Taken from the strip rather than from m_documents, so the keys come in tab order.
QStringList PXResultTabViewController::keys() const
{
    QStringList out;
    for (const TabStrip::Tab& t : m_strip.tabs())
        out.append(t.key);
    return out;
}

// Null for an unknown key as well as for a tab with an empty page. The save code relies on this to
// find out whether a document still has its tab after events have run.
PXFormViewController* PXResultTabViewController::formForKey(const QString& key) const
{
    const auto it = m_documents.constFind(key);
    if (it == m_documents.cend() || !it->item)
        return nullptr;
    return it->item->form();
}

QStringList PXResultTabViewController::unsavedKeys() const
{
    QStringList out;
    for (const QString& key : keys()) {
        const PXFormViewController* form = formForKey(key);
        if (form && form->isNeedSave())
            out.append(key);
    }
    return out;
}

// Tells whether a different tab has this file open, comparing with samePath so that another
// spelling of the path matches too. exceptKey lets a document be saved over its own file.
bool PXResultTabViewController::isHeldByAnotherTab(const QString& path, const QString& exceptKey) const
{
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        if (it.key() == exceptKey)
            continue;
        const PXFormViewController* form = it->item ? it->item->form() : nullptr;
        if (form && form->isNewFile())
            continue; // a new document's name is no file
        if (consoledocs::samePath(it.key(), path))
            return true;
    }
    return false;
}

PXResultTabButton* PXResultTabViewController::buttonForKey(const QString& key) const
{
    return m_documents.value(key).button;
}

// Searches by form, because m_documents is indexed by key alone. A null form, or one whose tab is
// gone, gives an empty string.
QString PXResultTabViewController::keyOf(const PXFormViewController* form) const
{
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        if (form && it->item && it->item->form() == form)
            return it.key();
    }
    return QString();
}
