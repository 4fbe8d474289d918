#pragma once
// The user-information form: company (department), user name, computer name, PC kind,
// a file-name part and the volume list with a tick box each. Confirming builds the
// result file name, asks before overwriting, stores the run's settings and the
// inspection log fields and hands the info controller to the delegate; every other way
// out (cancel button, close button, Esc) tells the delegate userInfoWindowClose once.
//
// Typical use by the application delegate (GUI thread):
//     m_form = std::make_unique<PXinputUserInfoWindowController>(this, parentWindow);
//     m_form->runModal();      // returns when confirmed or cancelled
//
// The logic lives in UserInfoForm.h (pure functions) and VolumeTableModel.h; this class
// only wires the widgets to them.
#include "agent/PXInputUserInfoController.h"
#include "agent/windows/InfoFormWindow.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
class VolumeTableModel;

class PXinputUserInfoWindowControllerDelegate {
public:
    virtual ~PXinputUserInfoWindowControllerDelegate() = default;
    // The form was confirmed; its settings and log fields are stored. The info
    // controller stays valid while the form object lives. The form's window is
    // already closed (its modal run has ended) when this is called; do not destroy
    // the form object inside this call.
    virtual void didConfirmWithInfoController(PXInputUserInfoController* infoController) = 0;
    // Any way out other than confirm.
    virtual void userInfoWindowClose() = 0;
};

class PXinputUserInfoWindowController : public InfoFormWindow, public PXInputUserInfoControllerDelegate {
    Q_OBJECT
public:
    // Builds the window (not shown) with the info controller for the computer's name.
    // `delegate` is not owned and must outlive the form.
    explicit PXinputUserInfoWindowController(PXinputUserInfoWindowControllerDelegate* delegate,
                                             QWidget* parent = nullptr);
    // The same with a given info controller (tests, callers with their own volume list).
    PXinputUserInfoWindowController(PXinputUserInfoWindowControllerDelegate* delegate,
                                    std::unique_ptr<PXInputUserInfoController> infoController,
                                    QWidget* parent = nullptr);
    ~PXinputUserInfoWindowController() override;

    // The form's window (window()); its fields carry object names ("companyNameField",
    // "userNameField", "computerNameField", "fileNameField", "volumeTable",
    // "PCTypeMatrix" buttons "pcType0"/"pcType1", "confirmButton", "cancelButton").
    PXInputUserInfoController* infoController() const { return m_infoController.get(); }
    VolumeTableModel* volumeModel() const { return m_volumeModel; }
    PXinputUserInfoWindowControllerDelegate* delegate() const { return m_delegate; }

    // The confirm button (cancel() is the cancel button).
    void confirm() override;
    // Closes the window as the close button does (acts as cancel unless confirmed).
    void close();

    // PXInputUserInfoControllerDelegate: the volume list changed (GUI thread).
    void didVolumeValueChanged() override;

private:
    void buildWindow(QWidget* parent);
    void windowDidLoad();
    void tellCancelled() override;

    PXinputUserInfoWindowControllerDelegate* m_delegate = nullptr;
    VolumeTableModel* m_volumeModel = nullptr; // child of this object
    QButtonGroup* m_PCTypeMatrix = nullptr;
    QTableView* m_volumeTable = nullptr;
};
