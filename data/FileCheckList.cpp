/*
 * Keeps two checklists, a main and a user one, each as a one-column header table and a
 * tab-separated checklist table registered as sections of a FileFramework. When a record joins the
 * checklist table, recordAdded files its row number under two lowered keys: one from the company,
 * product, version and original file columns, one from EXE_FILE. The two getIdBy lookups read
 * those maps, while getIndex goes through a third one keyed by DB_ID.
 */
#include "data/FileCheckList.h"

#include "data/FieldText.h"
#include "data/PXUserDefaults.h"
#include "data/RowLookup.h"

namespace {

const QString kHeaderColumns = QStringLiteral("Version");
// addKeys reads the first six columns by position through Column, so these names must keep their
// order at the front of both lists.
const QString kMainColumns = QStringLiteral(
    "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\t"
    "SW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\tREG_PATH\tREG\tWEB\tLIC");
// The first 14 columns match the main list, then they part: position 14 is REG there and FILE_SIZE
// here.
const QString kUserColumns = QStringLiteral(
    "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\t"
    "SW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\tREG_PATH\tFILE_SIZE\tSHA1");

// The first columns are the same in both files.
enum Column : qsizetype { DbId = 0, Company = 1, Product = 2, Version = 3, OriginalFile = 4, ExeFile = 5 };

void setUp(TableSingle& header, TableMulti& list, const QString& columns)
{
    header.setTag(QStringLiteral("#HEADER"));
    header.setFieldWithRecord(kHeaderColumns, kFieldTab);
    list.setTag(QStringLiteral("#CHECKLIST"));
    list.setFieldWithRecord(columns, kFieldTab);
}

// COMPANY to ORIGINAL_FILE are neighbours, so the property key is one stretch of the
// record's line.
void addKeys(const TableMulti& list, qint64 row, TextKeyMap& property, TextKeyMap& fileName)
{
    QString scratch;
    // Starting at Company (1), four columns cover 1 to 4; a new column among them would change the
    // key callers have to build.
    property.insertLowered(rowlookup::joinedColumns(list, row, Company, 4, scratch), int32_t(row));
    fileName.insertLowered(rowlookup::joinedColumns(list, row, ExeFile, 1, scratch), int32_t(row));
}

void reserveKeys(qsizetype count, TextKeyMap& property, TextKeyMap& fileName)
{
    // `count` is only the new records: with 100 keys held and 50 arriving, room is made for 150.
    property.reserve(property.size() + count);
    fileName.reserve(fileName.size() + count);
}

} // namespace

// ---- main checklist -------------------------------------------------------------------

const FileTraits FileCheckList::kTraits{
    .className = "FileCheckList",
    .folded = true,
    .openFailed = "%s(%d) // CHECKLIST FILE OPEN FAIL. error code? %d",
    .decryptFailed = "FileCheckList:%s(%d) // CHECKLIST DECRYPT FAIL.",
    .damaged = "%s (%d) // ERROR: CHECKLIST DAMAGED",
    .saveWithoutPath = "%s(%d) // CheckList file does not open.",
};

FileCheckList::FileCheckList() : FileFramework(kTraits)
{
    setUp(m_pHeader, m_pCheckList, kMainColumns);
    addSection(m_pHeader, "%s (%d) // CHECKLIST HEADER INSERT FAIL : %@");
    addSection(m_pCheckList, "%s (%d) // CHECKLIST INSERT FAIL : %@");
}

QString FileCheckList::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileCheckList::willAddRecords(Table& table, qsizetype count)
{
    // The header is a section too, so the table is told apart by address; its single column has
    // nothing to key.
    if (&table == &m_pCheckList)
        reserveKeys(count, m_pDicProperty, m_pDicFileName);
}

void FileCheckList::recordAdded(Table& table, qint64 index)
{
    if (&table == &m_pCheckList)
        addKeys(m_pCheckList, index, m_pDicProperty, m_pDicFileName);
}

int32_t FileCheckList::getIdByFileName(const QString& name) const
{
    // What comes back is the row stored by addKeys, not a DB_ID; the name is lowered because the
    // keys were.
    return m_pDicFileName.value(name.toLower());
}

int32_t FileCheckList::getIdByProperty(const QString& text) const
{
    return m_pDicProperty.value(text.toLower());
}

int32_t FileCheckList::getIndex(const QString& dbId)
{
    // Filled here on demand rather than in recordAdded, so this lookup cannot be const; `dbId` is
    // passed on as given, not lowered.
    rowlookup::buildOnce(m_pDicDbToIdx, m_pCheckList, QStringLiteral("DB_ID"));
    return m_pDicDbToIdx.value(dbId);
}

void FileCheckList::initCompanyAndProduct()
{
    // Emptied first so that a second call refills the lists rather than doubling them; entry i of
    // both belongs to checklist row i.
    m_pArrCompany.clear();
    m_pArrProduct.clear();
    const qsizetype count = m_pCheckList.size();
    const qsizetype company = m_pCheckList.getFieldIndex(QStringLiteral("DISP_COMPANY"));
    const qsizetype product = m_pCheckList.getFieldIndex(QStringLiteral("DISP_PRODUCT"));
    m_pArrCompany.reserve(count);
    m_pArrProduct.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        m_pArrCompany.append(m_pCheckList.valueView(i, company, Table::kOutOfBounds).toString());
        m_pArrProduct.append(m_pCheckList.valueView(i, product, Table::kOutOfBounds).toString());
    }
}

// ---- user checklist -------------------------------------------------------------------

const FileTraits FileUserCheckList::kTraits{
    .className = "FileUserCheckList",
    .folded = true,
};

FileUserCheckList::FileUserCheckList() : FileFramework(kTraits)
{
    setUp(m_pHeader, m_pCheckList, kUserColumns);
    addSection(m_pHeader);
    addSection(m_pCheckList);
}

QString FileUserCheckList::folder() const
{
    return PXUserDefaults::standardUserDefaults()->libraryPath();
}

void FileUserCheckList::willAddRecords(Table& table, qsizetype count)
{
    if (&table == &m_pCheckList)
        reserveKeys(count, m_pDicProperty, m_pDicFileName);
}

void FileUserCheckList::recordAdded(Table& table, qint64 index)
{
    if (&table == &m_pCheckList)
        addKeys(m_pCheckList, index, m_pDicProperty, m_pDicFileName);
}

int32_t FileUserCheckList::getIdByFileName(const QString& name) const
{
    return m_pDicFileName.value(name.toLower());
}

int32_t FileUserCheckList::getIdByProperty(const QString& text) const
{
    // The text has to join its four columns as joinedColumns does, in the order company, product,
    // version, original file; only case may differ.
    return m_pDicProperty.value(text.toLower());
}

int32_t FileUserCheckList::getIndex(const QString& dbId)
{
    rowlookup::buildOnce(m_pDicDbToIdx, m_pCheckList, QStringLiteral("DB_ID"));
    return m_pDicDbToIdx.value(dbId);
}

void FileUserCheckList::changeValue(int32_t row, const QString& company, const QString& product,
                                    const QString& version, const QString& originalFile, const QString& exeFile,
                                    const QString& dispCompany, const QString& dispProduct, const QString& price)
{
    const std::pair<const char*, const QString*> values[] = {
        {"COMPANY", &company},          {"PRODUCT", &product},         {"VERSION", &version},
        {"ORIGINAL_FILE", &originalFile}, {"EXE_FILE", &exeFile},       {"DISP_COMPANY", &dispCompany},
        {"DISP_PRODUCT", &dispProduct}, {"PRICE", &price},
    };
    // DB_ID and the columns from SW_TYPE on keep their values; a typed tab is stored as a space,
    // so the record keeps its column count.
    for (const auto& [column, value] : values)
        m_pCheckList.setValue(row, QString::fromLatin1(column), cleanField(*value));
}
