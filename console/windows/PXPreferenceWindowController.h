#pragma once
// The console's preferences: the inspection switches the agent reads, the enforcement
// defaults a new investigation result starts from, and the folder outline of a precision
// inspection. The application delegate makes it once and keeps it; each run() shows the
// same window application-modal, with what was left at the last closing (also after a
// cancel). Only the confirm button writes the settings; closing the window any other way
// is its cancel.
#include "console/PreferencesModel.h"

#include <QWidget>

class FolderTreeModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeView;

class PXPreferenceWindowController : public QWidget {
    Q_OBJECT
public:
    // Reads the folder sets and the accepted volumes, then lays out the window and loads
    // the values of the settings.
    explicit PXPreferenceWindowController(QWidget* parent = nullptr);
    ~PXPreferenceWindowController() override;

    // Runs the window application-modal through the dialog service.
    void run();

    // Actions. (The precision switch and the hash-code switch have none that changes
    // anything: the outline always shows, and turning the hash-code switch on leaves it on.)
    void selectFontSearch();
    void selectOnlyFontSearch();
    void confirm();
    void cancel();

    // The window's state as the user left it.
    PreferenceSwitches switches() const;
    PreferenceEnforcement enforcement() const;
    PreferencesModel& model() { return m_model; }
    FolderTreeModel& outlineModel() { return *m_outline; }

    QGroupBox* optionBox = nullptr;
    QCheckBox* precisionInspect = nullptr;
    QCheckBox* closeAgterInspect = nullptr;
    QCheckBox* redundantProcessing = nullptr;
    QCheckBox* searchFont = nullptr;
    QCheckBox* startAtLaunch = nullptr;
    QCheckBox* searchOnlyFont = nullptr;
    QCheckBox* useHashCodeButton = nullptr;
    QGroupBox* scrutorBox = nullptr;
    QComboBox* reguForm = nullptr;
    QComboBox* area = nullptr;
    QComboBox* leadAgency = nullptr;
    QLineEdit* regulator = nullptr;
    QTreeView* listOutlineView = nullptr;
    QPushButton* confirmButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void layOut();
    void loadValues();
    void setSwitches(const PreferenceSwitches& s);

    PreferencesModel m_model;
    FolderTreeModel* m_outline = nullptr;
};
