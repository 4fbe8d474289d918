/*
 * Reads the main checklist and the package list, derives package identities and suggestion names
 * from them, and turns the records that match a search into table entries. A load runs
 * Lists::read, prepareLoad and adoptLoad; a search runs Lists::read, searchLists and adoptLists.
 * The reading and building steps are static and work on what they are given, so only the two adopt
 * steps write the object's state. The has flags in Lists tell whether a file was read and decide
 * which branches use its tables.
 */
#include "console/ChecklistViewerData.h"

#include "console/NumberText.h"
#include "data/FileCheckList.h"
#include "data/FilePackage.h"

#include <QSet>

#include <algorithm>

namespace {

// A name field holding this text counts as having no name.
const QString kNull = QStringLiteral("null");

// Hangul can be stored as whole syllables or as separate letters that look the same. Composing
// both sides to form C lets contains() find one in the other; lower case makes the match ignore
// case.
QString composedLower(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

// The display name, or the stored name where the display name says nothing.
QString displayOr(const QString& display, const QString& stored)
{
    if (display.isEmpty() || display == QLatin1String("-") || display == kNull)
        return stored;
    return display;
}

// A suggestion source: each name once, not "null", not empty, sorted by the composed
// text's code units.
class SourceBuilder {
public:
    // Repeats are judged by the exact text, so "Abc" and "ABC" both stay.
    void add(const QString& name)
    {
        if (name.isEmpty() || name == kNull || m_seen.contains(name))
            return;
        m_seen.insert(name);
        m_names.append(hangulsearch::makeName(name));
    }
    // Empties the builder, so call it once, after the last add(). Code unit order puts "Z" before
    // "a"; names with equal composed text keep the order they were added in.
    QList<hangulsearch::Name> take()
    {
        std::stable_sort(m_names.begin(), m_names.end(),
                         [](const hangulsearch::Name& a, const hangulsearch::Name& b) { return a.composed < b.composed; });
        return std::move(m_names);
    }

private:
    QSet<QString> m_seen;
    QList<hangulsearch::Name> m_names;
};

// The mode of a search: which of the two texts take part.
struct Filter {
    // Both texts must already have gone through composedLower(), because passes() converts only
    // the record's side.
    QString company; // composed, lower case
    QString product;
    bool byCompany = false;
    bool byProduct = false;
    // A text that takes no part lets every record through; two given texts must both be found.
    // With company "abc" and no product, "ABC Soft" passes whatever its product is.
    bool passes(const QString& companyKey, const QString& productKey) const
    {
        return (!byCompany || composedLower(companyKey).contains(company))
            && (!byProduct || composedLower(productKey).contains(product));
    }
};

} // namespace

// Keys are compared exactly, case included. "index" and "PRICE" serve the table only: they are not
// drag keys, so record() leaves them out.
QString ChecklistEntry::value(const QString& key) const
{
    if (key == QLatin1String("index"))
        return index;
    if (key == QLatin1String("COMPANY"))
        return company;
    if (key == QLatin1String("PRODUCT"))
        return product;
    if (key == QLatin1String("EXE_FILE"))
        return exeFile;
    if (key == QLatin1String("PRICE"))
        return price;
    if (key == QLatin1String("RAW_PRICE"))
        return rawPrice;
    if (key == QLatin1String("SW_TYPE"))
        return swType;
    if (key == QLatin1String("GUBUN"))
        return gubun;
    if (key == QLatin1String("DB_ID"))
        return dbId;
    if (key == QLatin1String("VERSION"))
        return version;
    if (key == QLatin1String("ORIGINAL_FILE"))
        return originalFile;
    if (key == QLatin1String("GRP_ID"))
        return grpId;
    if (key == QLatin1String("GRP_NAME"))
        return grpName;
    if (key == QLatin1String("GRP_SEQ"))
        return grpSeq;
    return QString();
}

// Goes by the drag's key list, so a key added there also needs a branch in value(), or it travels
// as empty text.
ChecklistRecord ChecklistEntry::record() const
{
    ChecklistRecord r;
    for (const QString& key : checklistdrag::keys())
        r.insert(key, value(key));
    return r;
}

ChecklistViewerData::ChecklistViewerData() = default;
ChecklistViewerData::~ChecklistViewerData() = default;

QString ChecklistViewerData::checklistAlertText()
{
    return QStringLiteral("체크리스트(checklist_mac.dat)를 로드할 수 없습니다. \n체크리스트 갱신 후 다시 시도해 주십시요.");
}

QString ChecklistViewerData::packageAlertText()
{
    return QStringLiteral("패키지(package.dat)를 로드할 수 없습니다. \n체크리스트 갱신 후 다시 시도해 주십시요.");
}

// remove() edits in place, hence the copy. "1,500" becomes "1500" before its leading number is
// read, and money() puts the grouping back.
QString ChecklistViewerData::moneyText(const QString& price)
{
    return numbertext::money(numbertext::decimalPrefix(QString(price).remove(QLatin1Char(','))));
}

// These are defined here because the header only declares FileCheckList and FilePackage, and
// destroying what the unique_ptrs own needs the complete types.
ChecklistViewerData::Lists::Lists() = default;
ChecklistViewerData::Lists::~Lists() = default;
ChecklistViewerData::Lists::Lists(Lists&&) noexcept = default;
ChecklistViewerData::Lists& ChecklistViewerData::Lists::operator=(Lists&&) noexcept = default;

// Both objects are made even when their file cannot be read, so after this call the pointers are
// set and the flags alone tell success. A default Lists has null pointers.
ChecklistViewerData::Lists ChecklistViewerData::Lists::read(const QString& checkListPath, const QString& packagePath)
{
    Lists lists;
    lists.checklist = std::make_unique<FileCheckList>();
    lists.package = std::make_unique<FilePackage>();
    lists.hasChecklist = lists.checklist->openWithFileName(checkListPath, true);
    lists.hasPackage = lists.package->openWithFileName(packagePath, true);
    return lists;
}

// Needs lists that come from Lists::read(): the package object is dereferenced below even when
// hasPackage is false.
ChecklistViewerData::Loaded ChecklistViewerData::prepareLoad(Lists lists)
{
    Loaded loaded;
    loaded.lists = std::move(lists);
    FilePackage& package = *loaded.lists.package;

    // Package identity map: the first "#SUB" record of each company, product and name.
    if (loaded.lists.hasPackage) {
        QSet<QString> identities;
        const TableMulti& packages = package.m_pPackage;
        const TableMulti& subs = package.m_pSub;
        const qint64 packageIdColumn = subs.getFieldIndex(QStringLiteral("PACKAGE_ID"));
        const qint64 nameColumn = subs.getFieldIndex(QStringLiteral("NAME"));
        for (int32_t i = 0; i < int32_t(subs.getCount()); ++i) {
            // value() on the copied record answers a default for a column outside it, so a short
            // record does no harm.
            const QStringList sub = *subs.getAt(i);
            const int32_t p = package.getPackageIndex(sub.value(packageIdColumn));
            // A sub-product without its package gets no identity, which also keeps it out of
            // package searches, since they walk this map.
            if (p < 0)
                continue;
            // Company "A", product "B" and name "C" give "-AB(C)-". With company and product both
            // empty the name is left out and the identity is "--", so only the first such record
            // is kept.
            QString identity = QStringLiteral("-%1%2").arg(packages.select(p, QStringLiteral("COMPANY")),
                                                           packages.select(p, QStringLiteral("PRODUCT")));
            if (!identity.isEmpty() && identity != QLatin1String("-"))
                identity += QStringLiteral("(%1)").arg(sub.value(nameColumn, Table::kOutOfBounds));
            identity += QLatin1Char('-');
            if (identities.contains(identity))
                continue;
            identities.insert(identity);
            // The key is the "#SUB" row, and QMap iterates in ascending key order, which keeps the
            // file's order.
            loaded.identity.insert(i, identity);
        }
    }

    // Suggestion sources.
    SourceBuilder checkCompany, checkProduct, packageCompany, packageProduct;
    if (loaded.lists.hasChecklist) {
        const TableMulti& list = loaded.lists.checklist->m_pCheckList;
        const qint64 dispCompany = list.getFieldIndex(QStringLiteral("DISP_COMPANY"));
        const qint64 dispProduct = list.getFieldIndex(QStringLiteral("DISP_PRODUCT"));
        const qint64 product = list.getFieldIndex(QStringLiteral("PRODUCT"));
        for (int32_t i = 0; i < int32_t(list.getCount()); ++i) {
            const QStringList record = *list.getAt(i);
            checkCompany.add(record.value(dispCompany));
            const QString disp = record.value(dispProduct);
            // Only "null" falls back to PRODUCT here, unlike displayOr(): an empty display name is
            // dropped by add(), and "-" stays as a suggestion.
            checkProduct.add(disp == kNull ? record.value(product) : disp);
        }
    }
    // The map is empty when the package list was not read, so both package sources then stay
    // empty.
    for (auto it = loaded.identity.cbegin(); it != loaded.identity.cend(); ++it) {
        const int32_t s = it.key();
        const int32_t p = package.getPackageIndex(package.m_pSub.select(s, QStringLiteral("PACKAGE_ID")));
        if (p < 0)
            continue;
        packageCompany.add(package.m_pPackage.select(p, QStringLiteral("COMPANY")));
        packageProduct.add(package.getProductNameByPackageIndex(p, s));
    }
    loaded.checkListCompany = checkCompany.take();
    loaded.checkListProduct = checkProduct.take();
    loaded.packageCompany = packageCompany.take();
    loaded.packageProduct = packageProduct.take();
    return loaded;
}

// The lists and the identity map are replaced together, because the map's keys are row numbers in
// these lists.
void ChecklistViewerData::adoptLoad(Loaded loaded)
{
    m_lists = std::move(loaded.lists);
    m_identity = std::move(loaded.identity);
    m_checkListCompany = std::move(loaded.checkListCompany);
    m_checkListProduct = std::move(loaded.checkListProduct);
    m_packageCompany = std::move(loaded.packageCompany);
    m_packageProduct = std::move(loaded.packageProduct);
}

// What was read is adopted even on failure, so a failed load replaces the earlier data as well.
bool ChecklistViewerData::load(const QString& checkListPath, const QString& packagePath)
{
    adoptLoad(prepareLoad(Lists::read(checkListPath, packagePath)));
    return hasChecklist();
}

bool ChecklistViewerData::hasChecklist() const
{
    return m_lists.hasChecklist;
}

bool ChecklistViewerData::hasPackage() const
{
    return m_lists.hasPackage;
}

// All and Single share the main checklist's source; with no list chosen there are no suggestions.
QStringList ChecklistViewerData::companySuggestions(ChecklistChoice choice, const QString& text) const
{
    if (choice == ChecklistChoice::All || choice == ChecklistChoice::Single)
        return hangulsearch::suggestions(m_checkListCompany, text);
    if (choice == ChecklistChoice::Package)
        return hangulsearch::suggestions(m_packageCompany, text);
    return {};
}

QStringList ChecklistViewerData::productSuggestions(ChecklistChoice choice, const QString& text) const
{
    if (choice == ChecklistChoice::All || choice == ChecklistChoice::Single)
        return hangulsearch::suggestions(m_checkListProduct, text);
    if (choice == ChecklistChoice::Package)
        return hangulsearch::suggestions(m_packageProduct, text);
    return {};
}

ChecklistEntry ChecklistViewerData::Lists::entryFromChecklist(int row) const
{
    const TableMulti& list = checklist->m_pCheckList;
    const auto v = [&](const char* field) { return list.select(row, QLatin1String(field)); };
    ChecklistEntry e;
    // Four digits at least: row 7 gives "0007", while row 12345 keeps all five digits.
    e.index = QStringLiteral("%1").arg(row, 4, 10, QLatin1Char('0'));
    e.company = displayOr(v("DISP_COMPANY"), v("COMPANY"));
    e.product = displayOr(v("DISP_PRODUCT"), v("PRODUCT"));
    e.exeFile = v("EXE_FILE");
    e.rawPrice = v("PRICE");
    e.price = moneyText(e.rawPrice);
    e.swType = v("SW_TYPE");
    e.gubun = QStringLiteral("1");
    e.dbId = v("DB_ID");
    e.version = v("VERSION");
    e.originalFile = v("ORIGINAL_FILE");
    e.grpId = v("GRP_ID");
    e.grpName = v("GRP_NAME");
    e.grpSeq = v("GRP_SEQ");
    return e;
}

// The index and the price come from the sub-product's record, the other stored values from its
// package row. Fields set to a dash take no value from either.
ChecklistEntry ChecklistViewerData::Lists::entryFromPackage(int packageRow, int sub) const
{
    const TableMulti& packages = package->m_pPackage;
    const auto v = [&](const char* field) { return packages.select(packageRow, QLatin1String(field)); };
    const QString dash = QStringLiteral("-");
    ChecklistEntry e;
    e.index = QStringLiteral("%1").arg(sub, 4, 10, QLatin1Char('0'));
    e.company = v("COMPANY");
    e.product = v("PRODUCT");
    e.exeFile = dash;
    e.rawPrice = package->m_pSub.select(sub, QStringLiteral("PRICE"));
    e.price = moneyText(e.rawPrice);
    e.swType = v("SW_TYPE");
    e.gubun = QStringLiteral("0");
    e.dbId = v("DB_ID");
    e.version = dash;
    e.originalFile = dash;
    e.grpId = v("GRP_ID");
    e.grpName = v("GRP_NAME");
    e.grpSeq = v("GRP_SEQ");
    return e;
}

// Filters the given lists without touching a viewer object, which lets it run on a worker. An
// alert does not end the search: the entries are still set, as an empty list when the chosen file
// was not read.
ChecklistViewerData::SearchResult ChecklistViewerData::searchLists(Lists& fresh, const QMap<int, QString>& identity,
                                                                   ChecklistChoice choice, const QString& company,
                                                                   const QString& product)
{
    SearchResult result;
    if (!fresh.hasChecklist && choice == ChecklistChoice::All)
        result.alert = checklistAlertText();
    else if (!fresh.hasPackage && choice == ChecklistChoice::Package)
        result.alert = packageAlertText();
    // Leaves the entries unset, which differs from an empty list: unset keeps the table's rows,
    // empty clears them.
    if (choice == ChecklistChoice::None)
        return result;

    Filter filter;
    filter.byCompany = !company.isEmpty();
    filter.byProduct = !product.isEmpty();
    filter.company = composedLower(company);
    filter.product = composedLower(product);

    QList<ChecklistEntry> entries;
    if (choice != ChecklistChoice::Package && fresh.hasChecklist) {
        const TableMulti& list = fresh.checklist->m_pCheckList;
        const qint64 dispCompany = list.getFieldIndex(QStringLiteral("DISP_COMPANY"));
        const qint64 dispProduct = list.getFieldIndex(QStringLiteral("DISP_PRODUCT"));
        const qint64 productColumn = list.getFieldIndex(QStringLiteral("PRODUCT"));
        for (int32_t i = 0; i < int32_t(list.getCount()); ++i) {
            const QStringList record = *list.getAt(i);
            // Lower case comes first so that "NULL" falls back to PRODUCT too. The fallback needs
            // no lowering, as passes() does that itself.
            QString productKey = record.value(dispProduct).toLower();
            if (productKey == kNull)
                productKey = record.value(productColumn);
            if (filter.passes(record.value(dispCompany), productKey))
                entries.append(fresh.entryFromChecklist(i));
        }
    } else if (choice == ChecklistChoice::Package && fresh.hasPackage) {
        FilePackage& package = *fresh.package;
        // Walking the identity map rather than all of "#SUB" leaves out repeats of an identity and
        // sub-products that had no package at the load.
        for (auto it = identity.cbegin(); it != identity.cend(); ++it) {
            const int32_t s = it.key();
            const int32_t p = package.getPackageIndex(package.m_pSub.select(s, QStringLiteral("PACKAGE_ID")));
            if (p < 0)
                continue;
            if (filter.passes(package.m_pPackage.select(p, QStringLiteral("COMPANY")),
                              package.getProductNameByPackageIndex(p, s)))
                entries.append(fresh.entryFromPackage(p, s));
        }
    }
    result.entries = std::move(entries);
    return result;
}

void ChecklistViewerData::adoptLists(Lists fresh)
{
    m_lists = std::move(fresh);
}

ChecklistViewerData::SearchResult ChecklistViewerData::search(ChecklistChoice choice, const QString& company,
                                                              const QString& product, const QString& checkListPath,
                                                              const QString& packagePath)
{
    Lists fresh = Lists::read(checkListPath, packagePath);
    // The search must come before the move below, since it reads the fresh lists by reference. The
    // entries hold their own texts, so they do not depend on the lists afterwards.
    SearchResult result = searchLists(fresh, m_identity, choice, company, product);
    adoptLists(std::move(fresh));
    return result;
}
