#pragma once
// What the checklist viewer knows without its window: the main checklist and the package
// list as last read, the package identity map, the four suggestion sources, the
// suggestions for a typed text and the entries of a search.
#include "console/ChecklistRecord.h"
#include "console/HangulSearch.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FileCheckList;
class FilePackage;

// One row of the viewer's result table.
struct ChecklistEntry {
    QString index;   // the record's position in its section, "%04d"
    QString company; // see ChecklistViewerData::entryFromChecklist
    QString product;
    QString exeFile;
    QString price;   // money text
    QString rawPrice;
    QString swType;
    QString gubun;   // "1" from the main checklist, "0" from the package list
    QString dbId;
    QString version;
    QString originalFile;
    QString grpId, grpName, grpSeq;

    // The value under a key of the result table or of the drag ("index", "PRICE",
    // "RAW_PRICE", ...); the empty text for any other key.
    QString value(const QString& key) const;
    // The twelve values that travel in a drag or a copy.
    ChecklistRecord record() const;
};

// Which list a search and the suggestions use: the combo box's items.
enum class ChecklistChoice { None = -1, All = 0, Single = 1, Package = 2 };

// The viewer's data: the lists as last read, the package identity map and the four
// suggestion sources of the load. The reading and building (`Lists::read`,
// `prepareLoad`, `searchLists`) run on any thread; the viewer runs them on a worker and
// adopts their results on the GUI thread.
class ChecklistViewerData {
public:
    ChecklistViewerData();
    ~ChecklistViewerData();
    ChecklistViewerData(const ChecklistViewerData&) = delete;
    ChecklistViewerData& operator=(const ChecklistViewerData&) = delete;

    // The informative texts of the viewer's two alerts.
    static QString checklistAlertText();
    static QString packageAlertText();

    // Money text of a stored price: "," removed, then the leading decimal number as
    // money text ("1,500" -> "1,500", "-" -> "0", "2500" -> "2,500").
    static QString moneyText(const QString& price);

    // The main checklist and the package list as read from their files (full paths).
    struct Lists {
        Lists();
        ~Lists();
        Lists(Lists&&) noexcept;
        Lists& operator=(Lists&&) noexcept;
        std::unique_ptr<FileCheckList> checklist;
        std::unique_ptr<FilePackage> package;
        bool hasChecklist = false;
        bool hasPackage = false;
        static Lists read(const QString& checkListPath, const QString& packagePath);
        // The entry of "#CHECKLIST" record `row`. COMPANY and PRODUCT are the display
        // names (DISP_COMPANY, DISP_PRODUCT), or the record's COMPANY and PRODUCT where
        // the display name is empty, "-" or "null".
        ChecklistEntry entryFromChecklist(int row) const;
        // The entry of sub-product `sub` of package row `package`.
        ChecklistEntry entryFromPackage(int package, int sub) const;
    };

    // What a load builds from the lists.
    struct Loaded {
        Lists lists;
        QMap<int, QString> identity;
        QList<hangulsearch::Name> checkListCompany, checkListProduct, packageCompany, packageProduct;
    };
    // The package identity map and the four suggestion sources of `lists`.
    static Loaded prepareLoad(Lists lists);
    void adoptLoad(Loaded loaded);
    // Reads and adopts at once; answers whether the main checklist was read (a package
    // list that cannot be read is silent).
    bool load(const QString& checkListPath, const QString& packagePath);
    bool hasChecklist() const;
    bool hasPackage() const;

    // Key: a "#SUB" record's index; value: the identity text of its sub-product. Only
    // the first record of each identity is in it, in "#SUB" order.
    const QMap<int, QString>& packageIdentityMap() const { return m_identity; }

    // The sources of the load: sorted, without duplicates, "null" or empty.
    const QList<hangulsearch::Name>& checkListCompanyArray() const { return m_checkListCompany; }
    const QList<hangulsearch::Name>& checkListProductArray() const { return m_checkListProduct; }
    const QList<hangulsearch::Name>& packageCompanyArray() const { return m_packageCompany; }
    const QList<hangulsearch::Name>& packageProductArray() const { return m_packageProduct; }

    // The suggestions for `text` typed into the company or the product field.
    QStringList companySuggestions(ChecklistChoice choice, const QString& text) const;
    QStringList productSuggestions(ChecklistChoice choice, const QString& text) const;

    struct SearchResult {
        // The informative text of the alert to show first, if any.
        std::optional<QString> alert;
        // The new rows; nothing when no list was chosen (the table keeps its rows).
        std::optional<QList<ChecklistEntry>> entries;
    };
    // The entries of freshly read lists that pass the typed company and product texts,
    // in file order (package entries in the order of the load's identity map).
    static SearchResult searchLists(Lists& fresh, const QMap<int, QString>& identity, ChecklistChoice choice,
                                    const QString& company, const QString& product);
    // Freshly read lists replace the held ones; the identity map and the suggestion
    // sources stay those of the load.
    void adoptLists(Lists fresh);
    // Reads, searches and adopts at once.
    SearchResult search(ChecklistChoice choice, const QString& company, const QString& product,
                        const QString& checkListPath, const QString& packagePath);

private:
    Lists m_lists;
    QMap<int, QString> m_identity;
    QList<hangulsearch::Name> m_checkListCompany, m_checkListProduct, m_packageCompany, m_packageProduct;
};
