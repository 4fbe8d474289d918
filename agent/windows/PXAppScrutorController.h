#pragma once
// The application-list test window: lists the application bundles on the ticked
// volumes with their names, sizes, copyright, version, executable and its MD5, and
// counts them. The query and the reading run on a worker the window owns, so the window
// answers throughout; closing it stops and joins the worker, and a new start ignores
// whatever an earlier listing still posts.
#include "agent/windows/PXAppScrutorModel.h"
#include "agent/windows/VolumeListWindow.h"

#include <memory>

class QLabel;
class QRadioButton;
class QTableView;

namespace platform::ui {
template <typename Row>
class ListTableModel;
}

// A listed bundle with its number in the listing (from 1).
struct PXAppScrutorRow {
    qsizetype number = 0;
    PXAppScrutorResult result;
};
using PXAppScrutorResultModel = platform::ui::ListTableModel<PXAppScrutorRow>;

class PXAppScrutorController : public VolumeListWindow {
    Q_OBJECT
public:
    explicit PXAppScrutorController(std::unique_ptr<PXInputUserInfoController> info = nullptr,
                                    QWidget* parent = nullptr);
    ~PXAppScrutorController() override;

    void ScrutorStart();
    void ScrutorStop();

    bool isRun() const { return m_isRun; }
    PXAppScrutorResultModel* results() const { return m_results; }
    QString countText() const;

signals:
    // A listing ended, after its alert (tests wait on it).
    void listingEnded(bool finished);

private:
    void startInspect(const QStringList& scopes);
    void resultTableReload(const QList<PXAppScrutorResult>& results);
    void finishedAlert(bool finished);

    QTableView* m_table = nullptr;
    PXAppScrutorResultModel* m_results = nullptr;
    QRadioButton* m_applicationRBtn = nullptr;
    QRadioButton* m_allProgramesRBtn = nullptr;
    QWidget* m_countBackView = nullptr;
    QLabel* m_countLb = nullptr;
    bool m_isRun = false;
};
