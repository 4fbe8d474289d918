#pragma once
// The checklist viewer: a modeless window over the main checklist and the package list.
// The investigator types a company and a product (suggestions open under the fields
// while typing), searches, and drags entries into a form's software table or copies
// the selected one into the form in front. Both lists are read on a worker, when the
// window loads and for each search; a search asked for while the lists load runs once
// they are loaded.
#include "console/ChecklistViewerData.h"
#include "platform/Worker.h"
#include "platform/ui/ListTableModel.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLineEdit;
class QTableView;

// The viewer's result table: its entries, dragged as checklist entries.
class ChecklistResultModel : public platform::ui::ListTableModel<ChecklistEntry> {
public:
    explicit ChecklistResultModel(QObject* parent = nullptr);
    // The identifiers of the five columns: "index", "COMPANY", "PRODUCT", "EXE_FILE", "PRICE".
    static const QStringList& identifiers();

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The entries of the rows of `indexes`, each once, in ascending row order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
};

class PXCheckListWindowController : public QWidget {
    Q_OBJECT
public:
    // Over the settings' main checklist and package list.
    explicit PXCheckListWindowController(QWidget* parent = nullptr);
    // Over these files (full paths).
    PXCheckListWindowController(const QString& checkListPath, const QString& packagePath, QWidget* parent = nullptr);
    ~PXCheckListWindowController() override;

    // Shows the viewer, modeless, and brings it to the front; the first call loads it.
    void showWindow();
    // Starts reading both lists and building the suggestion sources, once.
    void windowDidLoad();
    // The lists are being read (for the load or a search).
    bool isBusy() const { return m_loading || m_searching; }

    // The search button and Return in a field with no suggestions: the lists are read
    // afresh and the table shows what passes the typed texts.
    void pressSearch();
    // The copy button: the selected entry into the form in front.
    void add();

    QLineEdit* companySearchField() const { return m_companySearchField; }
    QLineEdit* productSearchField() const { return m_productSearchField; }
    QComboBox* productType() const { return m_productType; }
    QTableView* listView() const { return m_listView; }
    QTableView* companySearchView() const { return m_companySearchView; }
    QTableView* productSearchView() const { return m_productSearchView; }
    ChecklistResultModel* resultModel() const { return m_items; }
    ChecklistViewerData& data() { return m_data; }
    // The suggestions now offered under each field; empty when that list is closed.
    QStringList companySearchArray() const;
    QStringList productSearchArray() const;
    bool isCompanyListShown() const;
    bool isProductListShown() const;

signals:
    // The lists of the load were read and the suggestion sources built.
    void loaded();
    // A search's rows are in the table.
    void searchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Which { Company, Product };
    ChecklistChoice choice() const;
    QLineEdit* field(Which which) const;
    platform::ui::ListTableModel<QString>* suggestions(Which which) const;
    QTableView* suggestionView(Which which) const;
    QFrame* suggestionBox(Which which) const;
    void setSuggestions(Which which, const QStringList& names);
    void showList(Which which, bool shown);
    // Empties the list, reloads its table and hides it.
    void closeList(Which which);
    void placeLists();
    void controlTextDidChange(Which which, const QString& text);
    void controlTextDidEndEditing(Which which);
    // The open list (company first) is emptied and hidden; with neither open, a search.
    void closeOpenListOrSearch();
    void keyUp(int key);
    void tableViewSelectionDidChange(Which which);
    void loadFinished(ChecklistViewerData::Loaded result);
    void searchFinishedWith(ChecklistViewerData::Lists fresh, ChecklistViewerData::SearchResult result);
    QString checkListPath() const;
    QString packagePath() const;

    QString m_checkListPath, m_packagePath;
    bool m_loaded = false;
    ChecklistViewerData m_data;
    QLineEdit* m_companySearchField = nullptr;
    QLineEdit* m_productSearchField = nullptr;
    QComboBox* m_productType = nullptr;
    QTableView* m_listView = nullptr;
    ChecklistResultModel* m_items = nullptr;
    QFrame* m_companyView = nullptr;
    QFrame* m_productView = nullptr;
    QTableView* m_companySearchView = nullptr;
    QTableView* m_productSearchView = nullptr;
    platform::ui::ListTableModel<QString>* m_companySearchArray = nullptr;
    platform::ui::ListTableModel<QString>* m_productSearchArray = nullptr;
    bool m_isKeyboard = false;
    bool m_changingLists = false;
    bool m_loading = false;
    bool m_searching = false;
    bool m_searchPending = false;
    platform::Worker m_reader{this};
};
