#pragma once
// Base of the console's three document forms (per-PC result, merged list,
// investigation result) and the protocol through which a form talks to the document
// tabs that show it.
#include "console/ChecklistRecord.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>

class FileRST;
class PXFormViewController;
class QPushButton;

// Implemented by the document tabs (PXResultTabViewController).
class PXFormViewControllerDelegate {
public:
    virtual ~PXFormViewControllerDelegate() = default;
    // The form's unsaved-changes flag changed (or was set again).
    virtual void formViewController_needSave(PXFormViewController* form, bool needSave) = 0;
    // The form's own save commands: a path asks to save under that path, none asks for
    // a save under another name.
    virtual void formViewController_saveWithPath(PXFormViewController* form, const std::optional<QString>& path) = 0;
    // The merged-list form hands over a new investigation result.
    virtual void tlsFormViewController(PXFormViewController* form, std::unique_ptr<FileRST> result)
    {
        (void)form;
        (void)result;
    }
};

class PXFormViewController : public QWidget {
    Q_OBJECT
public:
    explicit PXFormViewController(QWidget* parent = nullptr);
    ~PXFormViewController() override;

    // Stores the flag and tells the delegate; setting it counts as a change.
    virtual void setNeedSave(bool needSave);
    // Grows with every change of the document (every needs-saving mark). A save takes
    // it before its snapshot and hands it to setSavedAt once the file was written.
    quint64 changeCount() const { return m_changeCount; }
    // The state at `count` was written: the document is saved when nothing changed
    // since; a change made meanwhile keeps it unsaved.
    void setSavedAt(quint64 count);
    // Writes the document to `path`; answers whether it was saved. The base saves
    // nothing.
    virtual bool saveCurrentFileWithFilePath(const QString& path);
    // Unsaved changes and no merge running.
    virtual bool canSave() const;

    PXFormViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXFormViewControllerDelegate* delegate) { m_delegate = delegate; }
    bool isNewFile() const { return m_newFile; }
    void setNewFile(bool newFile) { m_newFile = newFile; }
    bool isNeedSave() const { return m_needSave; }
    // The document's path; for a new document its tab name. Readable from any thread.
    QString filePath() const;
    void setFilePath(const QString& path);

    // Asks "복사하시겠습니까?" ("예", "아니오") as a sheet on the form's window, for
    // checklist entries dropped on the form or copied from the checklist viewer; the
    // answer and the entries go to `checklistCopyDidEnd`. The entries belong to the
    // sheet until it ends.
    void beginCopySheet(const ChecklistRecords& entries);
    // End of that sheet: on "예" (the first button) a form that takes checklist
    // entries adds them. The base takes none.
    virtual void checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries);

protected:
    // A button of a form's button row (no default-button behaviour).
    static QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& title);
    // The document's file could not be read: "결과 파일을 열 수 없습니다." as a sheet.
    void tellFileUnreadable();
    // The document of `path` opened without `count` malformed records; the file as
    // read is kept beside it at the first save.
    void tellRecordsRefused(const QString& path, qsizetype count);

private:
    PXFormViewControllerDelegate* m_delegate = nullptr;
    bool m_newFile = false;
    bool m_needSave = false;
    quint64 m_changeCount = 0;
    mutable std::mutex m_pathMutex;
    QString m_filePath;
};
