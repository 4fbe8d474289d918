#pragma once
// The checklist viewer: a modeless window over the main checklist and the package list.
// The investigator types a company and a product (suggestions open under the fields
// while typing), searches, and drags entries into a form's software table or copies
// the selected one into the form in front.
#include "console/ChecklistViewerData.h"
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
    // Reads both lists and builds the suggestion sources, once.
    void windowDidLoad();

    // The search button and Return in a field with no suggestions.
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
    void keyUp(int key);
    void tableViewSelectionDidChange(Which which);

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
};
