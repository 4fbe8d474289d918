#pragma once
// The quit-time sheet: lists the documents with unsaved changes and offers to save
// them (all, or the selected ones), to quit without saving, or to cancel. It runs
// modally over the main window; what follows its answer is up to the application
// delegate, which reads `choice()` once the run has ended.
#include "platform/ui/ListTableModel.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class PXResultTabViewController;

class PXExitSaveWindowController : public QWidget {
    Q_OBJECT
public:
    enum class Choice { None, Save, WithoutSave, Cancel };

    // `items`: the keys of the documents with unsaved changes, in tab order.
    PXExitSaveWindowController(PXResultTabViewController* tabs, const QStringList& items, QWidget* parent);
    ~PXExitSaveWindowController() override;

    // Runs the sheet over its parent until one of its buttons (or a close) ends it.
    Choice run();

    Choice choice() const { return m_choice; }
    // The quit may go on without saving (set YES when the sheet loads; NO by withoutSave).
    bool isNeedSave() const { return m_needSave; }
    void setNeedSave(bool needSave) { m_needSave = needSave; }
    bool isCancel() const { return m_cancel; }
    const QStringList& items() const { return m_items; }
    // The new documents save: passed over, to be saved through panels.
    const QStringList& newFileArray() const { return m_newFileArray; }
    // A save failed: the quit does not go on.
    bool saveFailed() const { return m_saveFailed; }

    QTableView* listView() const { return m_listView; }
    QPushButton* saveBtn() const { return m_saveBtn; }

    void save();
    void withoutSave();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectionChanged();
    void end(Choice choice);
    void placeOverParent();

    PXResultTabViewController* m_tabs;
    QStringList m_items;
    QStringList m_newFileArray;
    platform::ui::ListTableModel<QString>* m_model = nullptr;
    QTableView* m_listView = nullptr;
    QLabel* m_titleField = nullptr;
    QPushButton* m_saveBtn = nullptr;
    Choice m_choice = Choice::None;
    bool m_needSave = false;
    bool m_cancel = false;
    bool m_saveFailed = false;
};
