#pragma once
// The merged-list form: the merged software rows with a tick each (the software to
// carry into the investigation result) and, below them on request, the PCs on which the
// selected software was found. `writeResult` builds the investigation result of the
// ticked rows on a worker and hands it to the document tabs. The form changes nothing
// in the list but the order of its tables. The file is read on a worker; until then,
// and when it cannot be read, the form holds no document.
#include "console/BackgroundSort.h"
#include "console/windows/PXFormViewController.h"
#include "platform/Worker.h"

#include <memory>

class QTableView;
class QWidget;
class TlsDocument;
class TlsPcListModel;
class TlsSoftwareModel;

class PXTLSFormViewController : public PXFormViewController {
    Q_OBJECT
public:
    // A form on the merged list at `filePath`; reading starts at once.
    explicit PXTLSFormViewController(const QString& filePath, QWidget* parent = nullptr);
    // A form on the merged list just written to `filePath`, holding `document` (its
    // tables as written, already prepared): nothing is read.
    PXTLSFormViewController(const QString& filePath, std::unique_ptr<TlsDocument> document, QWidget* parent = nullptr);
    ~PXTLSFormViewController() override;

    // The document; null while the file is read or when it could not be read.
    TlsDocument* document() const { return m_doc.get(); }
    bool isLoading() const { return m_loading; }
    // A result is being written.
    bool isWritingResult() const;
    // A table is being sorted (off the GUI thread: the history can hold hundreds of
    // thousands of rows, the software tens of thousands).
    bool isSortingPcList() const { return m_sorter.isSorting(); }

    // Writes the merged list to `path` (the order shown); on success `path` becomes the
    // form's path. NO, changing nothing, when the form holds no document.
    bool saveCurrentFileWithFilePath(const QString& path) override;

    // Builds the investigation result of the ticked rows and hands it to the delegate;
    // nothing when no row is ticked.
    void writeResult();
    // Shows or hides the PC list.
    void openOptionalView();
    void saveAnotherNameItem();
    void setHiddenOptionalView(bool hidden);
    bool isHiddenOptionalView() const { return m_hiddenOptionalView; }
    bool isAllSelected() const;

    QTableView* BaseTableView() const { return m_baseTableView; }
    QTableView* optionalTableView() const { return m_optionalTableView; }
    TlsSoftwareModel* softwareModel() const { return m_software; }
    TlsPcListModel* pcListModel() const { return m_pcList; }

signals:
    // The file was read (true) or could not be read (false).
    void loaded(bool ok);
    // The result of `writeResult` went to the delegate.
    void resultHandedOver();
    // A sort of the PC list is in place.
    void pcListSorted();

private:
    void awakeFromNib(std::unique_ptr<TlsDocument> prepared = nullptr);
    void loadFinished(std::unique_ptr<TlsDocument> doc);
    void sortSoftware(const QString& field, bool ascending);
    void sortPcList(const QString& field, bool ascending);

    std::unique_ptr<TlsDocument> m_doc;
    bool m_loading = false;
    bool m_hiddenOptionalView = false;
    QWidget* m_baseView = nullptr;
    QWidget* m_optionalView = nullptr;
    QTableView* m_baseTableView = nullptr;
    QTableView* m_optionalTableView = nullptr;
    TlsSoftwareModel* m_software = nullptr;
    TlsPcListModel* m_pcList = nullptr;
    platform::Worker m_loader{this};
    platform::Worker m_writer{this};
    BackgroundSort m_sorter{this};
};
