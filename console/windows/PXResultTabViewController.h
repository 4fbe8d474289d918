#pragma once
// The document area of the console's main window: one tab per open document (a
// per-PC result, a merged list, an investigation result, or a new document without a
// file), with its form. The tab buttons sit in fixed slots on the tab strip
// (TabStrip), the ones that do not fit in the overflow list behind the overflow
// button. Closing a tab with unsaved changes asks first; a tab is closed only once its
// save succeeded. The save operations here are what the document commands use.
#include "console/ConsoleDocuments.h"
#include "console/TabStrip.h"
#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXCustomTabViewItem.h"
#include "console/windows/PXFormViewController.h"
#include "platform/ui/ListTableModel.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QStackedWidget;
class QTableView;
class PXFileTabViewController;
class TlsDocument;
class PXResultTabViewController;

class PXResultTabViewControllerDelegate {
public:
    virtual ~PXResultTabViewControllerDelegate() = default;
    // The selected document (its path or new-document name).
    virtual void resultTabViewController_selectFile(PXResultTabViewController* tabs, const QString& key) = 0;
    // No document is open any more.
    virtual void resultTabViewControllerDeselectAllFile(PXResultTabViewController* tabs) = 0;
    // Save the document of `path`; none: save the selected one under another name.
    // Answers whether it was saved now.
    virtual bool resultTabViewController_saveWithPath(PXResultTabViewController* tabs,
                                                      const std::optional<QString>& path) = 0;
    // Save the document of `key` to `newPath` (opening it in a tab of its own when
    // `open`); answers whether it was saved.
    virtual bool resultTabViewController_saveWithPathNewFileName(PXResultTabViewController* tabs, const QString& key,
                                                                 const QString& newPath, bool open) = 0;
    virtual PXFileTabViewController* fileTabViewController() const = 0;
    // The main window: parent of the sheets.
    virtual QWidget* window() const = 0;
};

// A tab item: the page of one document, showing its form (or nothing).
class PXTabViewItem : public QWidget {
    Q_OBJECT
public:
    explicit PXTabViewItem(const QString& label, QWidget* parent = nullptr);
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }
    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    // The form shown; null for a tab without one.
    PXFormViewController* form() const { return m_form; }
    void setForm(PXFormViewController* form);

private:
    QString m_label;
    QString m_filePath;
    QPointer<PXFormViewController> m_form;
};

// How the tabs make their forms; an empty member makes the real form. Tests put forms of
// their own there (subclasses of the real ones, so each is still known by its class).
struct PXResultTabFormMakers {
    std::function<PXFormViewController*(const QString& path)> forFile;
    std::function<PXFormViewController*(const QString& computerName, const QString& companyName,
                                        const QString& userName, const QString& pcType)>
        forNewHRF;
    std::function<PXFormViewController*()> forNewRST;
};

class PXResultTabViewController : public QWidget,
                                  public PXDocumentTabs,
                                  public PXFormViewControllerDelegate,
                                  public PXCustomTabViewItemDelegate {
    Q_OBJECT
public:
    // How a save at quit ended.
    enum class ExitSave { Saved, NewDocument, Failed };

    static constexpr int kIndexButtonWidth = 28;

    explicit PXResultTabViewController(QWidget* parent = nullptr);
    ~PXResultTabViewController() override;

    PXResultTabViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXResultTabViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setFormMakersForTesting(PXResultTabFormMakers makers) { m_makers = std::move(makers); }

    // ---- opening (PXDocumentTabs) -----------------------------------------------------
    // Any thread: the work is queued to the GUI thread.
    void addResultViewWithFilePath(const QString& path) override;
    // The merged list just written to `path`, shown from `document` (its tables as
    // written) instead of being read back; GUI thread.
    void addMergedListView(const QString& path, std::unique_ptr<TlsDocument> document);
    void addRSTViewWithFileRST(std::unique_ptr<FileRST> result) override;
    void addNewHRFViewWithComputerName(const QString& computerName, const QString& companyName,
                                       const QString& userName, const QString& pcType) override;
    PXFormViewController* currentViewController() const override;

    // ---- selecting and laying out -----------------------------------------------------
    void activeOnButton(PXResultTabButton* button);
    void activeWithButton(PXResultTabButton* button);
    void activeButtonWhenDeleteWithButton(PXResultTabButton* button);
    // Shows the overflow list, or hides it when shown.
    void openHiddenFileList();
    // A double click on the overflow list's row.
    void doubleClickOnHiddenViewTable(int row);
    // Lays the tab strip out again for its width.
    void windowDidResize();

    // ---- closing ----------------------------------------------------------------------
    void removeTabWithFilePath(const QString& path);
    void customTabViewItemDidSelectDelete(PXCustomTabViewItem* button) override;
    // Saves the document of `key` (a panel for a new one), posted to the GUI thread, and
    // closes its tab once it was saved.
    void saveThread(const QString& key, bool needOpen);
    void saveFileTabName(const QString& key, bool needOpen);
    void removeTabViewButtonWithTabButton(PXResultTabButton* button);
    // Closes the tab of `key` after its save, unless the document changed meanwhile.
    bool removeTabIfSaved(const QString& key);

    // ---- saving -----------------------------------------------------------------------
    // NO for a tab without a form.
    bool isNewFileWithFilePath(const QString& key) const;
    // The form of `path` (or, when no tab has that key, the selected tab's form) saves
    // to `path`; the selected tab then takes the path as its key. NO when not saved.
    bool saveCurrentFileTabWithFilePath(const QString& path);
    bool saveFileTabWithName(const QString& key, const QString& newFilePath, bool needOpen);
    bool saveCurrentFileTabWithNewFilePath(const QString& path);
    ExitSave saveFileTabWhenExitName(const QString& key);
    // The default name of the document of `key`; `type` is left as it was for a tab
    // that has none of the three forms.
    QString getDefaultFileNameWithName(const QString& key, consoledocs::DocumentType* type) const;
    QString getDefaultFileName(consoledocs::DocumentType* type) const;
    // The selected tab's key; empty when none.
    QString selectedFileName() const;

    // ---- form protocol ----------------------------------------------------------------
    void formViewController_needSave(PXFormViewController* form, bool needSave) override;
    void formViewController_saveWithPath(PXFormViewController* form, const std::optional<QString>& path) override;
    void tlsFormViewController(PXFormViewController* form, std::unique_ptr<FileRST> result) override;

    // ---- state ------------------------------------------------------------------------
    // The selected document has unsaved changes.
    bool isNeedSave() const;
    // Reports the selected document to the delegate (the forms keep their own flags).
    void setNeedSave(bool needSave);
    // Keys of the open tabs, in tab order.
    QStringList keys() const;
    bool hasTab(const QString& key) const { return m_documents.contains(key); }
    // The form of `key`; null for a tab without one or an unknown key.
    PXFormViewController* formForKey(const QString& key) const;
    // Keys of the forms with unsaved changes, in tab order.
    QStringList unsavedKeys() const;
    // Whether `path` is the file of an open tab other than `exceptKey`'s.
    bool isHeldByAnotherTab(const QString& path, const QString& exceptKey = QString()) const;
    quint64 newRSTFileIndex() const { return m_newRSTFileIndex; }
    quint64 newHRFFileIndex() const { return m_newHRFFileIndex; }

    const TabStrip& strip() const { return m_strip; }
    PXResultTabButton* buttonForKey(const QString& key) const;
    QWidget* tabItemView() const { return m_tabItemView; }
    QStackedWidget* tabView() const { return m_tabView; }
    QPushButton* indexButton() const { return m_indexButton; }
    QWidget* hiddenFileBaseView() const { return m_hiddenFileBaseView; }
    QTableView* hiddenFileView() const { return m_hiddenFileView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Document {
        QPointer<PXResultTabButton> button;
        QPointer<PXTabViewItem> item;
    };
    enum class Activation { With, On, WhenDelete };

    void openFileNow(const QString& path, std::unique_ptr<TlsDocument> document = nullptr);
    // Makes the tab's item and button; the form (may be null) goes into the item.
    void addTab(const QString& key, const QString& label, PXFormViewController* form, bool fromFile);
    void activate(const QString& key, Activation how);
    // Mirrors the strip's model on the buttons.
    void syncStrip();
    void reloadOverflow();
    void selectItem(PXTabViewItem* item);
    void placeIndexButton();
    QString keyOf(const PXFormViewController* form) const;
    QWidget* sheetParent() const;

    PXResultTabViewControllerDelegate* m_delegate = nullptr;
    PXResultTabFormMakers m_makers;
    QMap<QString, Document> m_documents;
    TabStrip m_strip;
    quint64 m_newRSTFileIndex = 0;
    quint64 m_newHRFFileIndex = 0;

    QWidget* m_tabItemView = nullptr;
    QPushButton* m_indexButton = nullptr;
    QStackedWidget* m_tabView = nullptr;
    QWidget* m_hiddenFileBaseView = nullptr;
    QTableView* m_hiddenFileView = nullptr;
    platform::ui::ListTableModel<QString>* m_hiddenModel = nullptr;
    QPointer<PXFormViewController> m_currentViewController;
};
