#pragma once
// The evidence-image picker: lists the JPEG pictures of the investigated PCs found in the
// per-PC result folder, all ticked; "생성" writes the investigation report of the ticked
// ones ("수사보고서.html") into that folder and closes.
#include "console/ReportPage.h"
#include "platform/Worker.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include <optional>

class QCheckBox;
class QTableView;
class Table;

namespace platform::ui {
template <typename Row>
class ListTableModel;
}

class PXHtmlInvestigationReportWindow : public QWidget {
    Q_OBJECT
public:
    // One image as the table lists it.
    struct Image {
        QString relativePath; // below the folder
        bool ticked = true;
    };

    explicit PXHtmlInvestigationReportWindow(QWidget* parent = nullptr);
    ~PXHtmlInvestigationReportWindow() override;

    // The PCs and the base information of the investigation result (not owned; they
    // must outlive the window), and the folder the images are looked for in.
    void settingValue(const Table* userTable, const Table* baseTable, const QString& folder);
    // Gathers the images of the PCs (`settingValue` first): each PC's "company_user"
    // key, every JPEG below the folder whose relative path begins with one. The folder
    // is walked on a worker; the list fills as it goes (about ten times a second) and
    // ends in ascending order, keeping the ticks changed meanwhile.
    void dataCheck();
    // The walk of dataCheck has not ended yet.
    bool isWalking() const { return m_walking; }

    void AllSelectAction();
    void AllNoneSelectAction();
    // A click on the header of the tick column: unticks every image when all are
    // ticked, ticks every image otherwise.
    void orderHeaderClicked();
    // Writes the report of the ticked images on a worker, then closes ("저장하지
    // 못했습니다." when the page could not be written; the window then stays).
    void CreateAction();
    // The report is being built and written.
    bool isCreating() const { return m_creating; }
    // For tests: called on the worker right before the report is written.
    static void setBeforeWriteHook(std::function<void()> hook);

    // The page written by the last `CreateAction`, if any.
    const std::optional<reportpages::Page>& createdPage() const { return m_created; }
    QString folder() const { return m_folder; }
    QStringList imageArray() const;
    QStringList tickedImages() const;
    QCheckBox* scrutorCheck() const { return m_scrutorCheck; }
    QTableView* captureImageListTable() const { return m_table; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void imagesFound(const QStringList& paths);
    void created(reportpages::Page page, bool saved);
    void walkEnded(QStringList all);

    const Table* m_userTable = nullptr;
    const Table* m_baseTable = nullptr;
    QString m_folder;
    QTableView* m_table;
    platform::ui::ListTableModel<Image>* m_images;
    QCheckBox* m_scrutorCheck;
    std::optional<reportpages::Page> m_created;
    bool m_walking = false;
    bool m_creating = false;
    platform::Worker m_walker;
    platform::Worker m_writer;
};
