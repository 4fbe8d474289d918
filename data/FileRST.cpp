/*
 * Holds one investigation result in five tables and keeps them consistent while rows are deleted,
 * sorted or moved. A history row points to its user by USER_ID and to its program by SW_ID, so
 * deleting a user or program takes the matching history rows along by ID text, not by row number.
 * INSTALL_CNT and RIGHT_CNT are recounted, lowered or left alone depending on the kind of delete.
 * Programs at zero are dropped last, which shifts the row numbers of "#SWLIST".
 */
#include "data/FileRST.h"

#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "data/ResultRows.h"
#include "data/SectionText.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

using resultrows::intValue;

namespace {

// kId names the ID column of both "#SWLIST" and "#USERINFO".
const QString kId = QStringLiteral("ID");
const QString kInstall = QStringLiteral("INSTALL_CNT");
const QString kRight = QStringLiteral("RIGHT_CNT");

} // namespace

const FileTraits FileRST::kTraits{
    .className = "FileRST",
    .logsRecordText = false,
    .openFailed = "%s(%d) // ERROR : RST FILE OPEN FAIL. (error code: %d)",
    .decryptFailed = "%s(%d) // ERROR : RST DECRYPT FAIL",
    .damaged = "%s(%d) // RST DAMAGED.",
    .saveWithoutPath = "file does not open.",
    .writeFailed = "%s (%d) // error code? %d",
};

FileRST::FileRST() : FileFramework(kTraits)
{
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("ScrutorVer"), kFieldTab);
    m_pBaseInfo.setTag(QStringLiteral("#BASEINFO"));
    m_pBaseInfo.setFieldWithRecord(
        QStringLiteral("AREA\tREGU_HOST\tREGU_FORM\tREGULATOR\tREGU_DATE\tREGU_ORGAN\tBUSI_TYPE\tBUSI_DIVISION\t"
                       "CORP_NO\tCORP_NAME\tBUSI_NO\tCEO_NAME\tCEO_NO\tIDENTIFIER_NAME\tIDENTIFIER_POSITION\t"
                       "IDENTIFIER_RANK\tPC_COUNT\tCORP_TEL\tCORP_ADDRESS\tMEMO\tPEOPLE_COUNT"),
        kFieldTab);
    m_pUserInfo.setTag(QStringLiteral("#USERINFO"));
    m_pUserInfo.setFieldWithRecord(
        QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"), kFieldTab);
    m_pSWList.setTag(QStringLiteral("#SWLIST"));
    m_pSWList.setFieldWithRecord(QStringLiteral("ID\tGUBUN\tDB_ID\tCOMPANY\tPRODUCT\tPRICE\tINSTALL_CNT\tETC\tSW_TYPE\t"
                                                "GRP_ID\tGRP_NAME\tGRP_SEQ\tRIGHT_CNT"),
                                 kFieldTab);
    m_pPCHistory.setTag(QStringLiteral("#PCHISTORY"));
    m_pPCHistory.setFieldWithRecord(
        QStringLiteral("USER_ID\tSW_ID\tEXE_FILE\tPATH\tCREATE_DATE\tSERIAL_NO\tINSTALL_DATE"), kFieldTab);
    addSection(m_pHeader, "%s(%d) // HEADER DATA INSERT FAIL");
    addSection(m_pBaseInfo, "%s(%d) // BASEINFO DATA INSERT FAIL");
    addSection(m_pUserInfo, "%s(%d) // USERINFO DATA INSERT FAIL");
    addSection(m_pSWList, "%s(%d) // SWLIST DATA INSERT FAIL");
    addSection(m_pPCHistory, "%s(%d) // PCHISTORY DATA INSERT FAIL");

    // This runs for each FileRST built, so the temporary ones in mergeRSTWithArray open the
    // package list too.
    m_pPackage = openPackageList();
}

FileRST::~FileRST() = default;

QString FileRST::folder() const
{
    return PXUserDefaults::standardUserDefaults()->RSTFolderPath();
}

void FileRST::writeContents(SectionText& out) const
{
    out.startTag(m_pHeader.getTag());
    out.line(QStringLiteral("Scrutor2018.%1").arg(QCoreApplication::applicationVersion()));
    out.endTag(m_pHeader.getTag());
    out.section(m_pBaseInfo);
    out.section(m_pUserInfo);
    out.section(m_pSWList);
    out.section(m_pPCHistory);
}

int32_t FileRST::getNewId(const TableMulti* table) const
{
    // A fresh NextId is peeked at and thrown away, so nothing is reserved: the caller must add a
    // row with this ID before asking for another.
    return resultrows::NextId(table).peek();
}

void FileRST::historyCounting()
{
    // The keys are views into the history's text, so m_pPCHistory must not change while this map
    // is in use.
    QHash<QStringView, int64_t> perProgram;
    const qsizetype swIdColumn = m_pPCHistory.getFieldIndex(QStringLiteral("SW_ID"));
    for (qsizetype r = 0; r < m_pPCHistory.size(); ++r)
        ++perProgram[resultrows::valueAt(m_pPCHistory, r, swIdColumn)];
    const int32_t rows = int32_t(m_pSWList.getCount());
    for (int32_t i = 0; i < rows; ++i) {
        const int64_t installed = perProgram.value(m_pSWList.select(i, kId), 0);
        // Three history rows and a RIGHT_CNT of 5 give 3 and 3, while a RIGHT_CNT of 2 stays 2. A
        // program without history gets 0 and 0, and goes when the caller runs checkZeroCount.
        const int64_t licensed = std::min<int64_t>(installed, intValue(m_pSWList.select(i, kRight)));
        m_pSWList.setValue(i, kInstall, resultrows::countText(installed));
        m_pSWList.setValue(i, kRight, resultrows::countText(licensed));
    }
    if (m_pBaseInfo.getCount() > 0) {
        const qint64 column = m_pBaseInfo.getFieldIndex(QStringLiteral("PC_COUNT"));
        QStringList& record = m_pBaseInfo.m_arrData();
        // The record may be shorter than the column list, so the index is tested against the
        // record's own size before the write.
        if (column >= 0 && column < record.size())
            record[qsizetype(column)] = QString::number(m_pUserInfo.getCount());
    }
}

bool FileRST::checkZeroCount()
{
    const qsizetype column = m_pSWList.getFieldIndex(kInstall);
    if (column < 0)
        return true;
    m_pSWList.removeRecordsIf([&](qsizetype row) {
        // The fallback is recognised by its address and not by its text: a record too short to
        // have this column is kept, while a real cell is judged by its number.
        const QStringView count = m_pSWList.valueView(row, column, Table::kOutOfBounds);
        return count.data() != Table::kOutOfBounds.constData() && resultrows::isNumericZero(count);
    });
    return true;
}

bool FileRST::deleteSW(QList<int32_t>& indices)
{
    if (indices.isEmpty())
        return false;
    // Highest first, since a removal shifts the rows after it: with 1 and 4, removing row 4 leaves
    // row 1 where it was.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    const qsizetype swIdColumn = m_pPCHistory.getFieldIndex(QStringLiteral("SW_ID"));
    for (const int32_t n : indices) {
        // The ID is read while the row still exists; the history is touched only after the row was
        // really removed.
        const QString id = m_pSWList.select(n, kId);
        if (!m_pSWList.removeAt(n))
            continue;
        m_pPCHistory.removeRecordsIf(
            [&](qsizetype row) { return resultrows::valueAt(m_pPCHistory, row, swIdColumn) == id; });
    }
    // No recount: the other rows keep their counts, the licensed ones as typed.
    checkZeroCount();
    return true;
}

bool FileRST::deleteUser(QList<int32_t>& indices)
{
    if (indices.isEmpty())
        return false;
    std::sort(indices.begin(), indices.end(), std::greater<>());
    const qsizetype userIdColumn = m_pPCHistory.getFieldIndex(QStringLiteral("USER_ID"));
    bool answer = false;
    bool anyRemoved = false;
    for (const int32_t n : indices) {
        const QString id = m_pUserInfo.select(n, kId);
        m_pPCHistory.removeRecordsIf(
            [&](qsizetype row) { return resultrows::valueAt(m_pPCHistory, row, userIdColumn) == id; });
        // The indexes run downwards, so the answer returned is that of the lowest one, while
        // anyRemoved decides on the recount.
        answer = m_pUserInfo.removeAt(n);
        anyRemoved = anyRemoved || answer;
    }
    // The recount comes after the whole loop because it needs the final history rows for the
    // counts and the final user rows for PC_COUNT.
    if (anyRemoved)
        historyCounting();
    checkZeroCount();
    return answer;
}

bool FileRST::deleteUserInfo(int32_t choice)
{
    static const char* const columns[] = {"GROUP_NAME", "USER_NAME", "PC_NAME", "PC_IP"};
    // The bound matches the four columns above; another choice changes nothing and still answers
    // true. User IDs are not touched, so history rows keep their user.
    if (choice < 0 || choice > 3)
        return true;
    const QString field = QLatin1String(columns[choice]);
    const int32_t rows = int32_t(m_pUserInfo.getCount());
    for (int32_t i = 0; i < rows; ++i)
        m_pUserInfo.setValue(i, field, QStringLiteral("-"));
    return true;
}

bool FileRST::deletePCHistory(int32_t swRow, const QList<int32_t>& positions)
{
    if (positions.isEmpty())
        return false;
    const QString id = m_pSWList.select(swRow, kId);
    if (!m_pSWList.getAt(swRow))
        return false;
    const qsizetype swIdColumn = m_pPCHistory.getFieldIndex(QStringLiteral("SW_ID"));
    // Positions count within this program's rows: if its history sits at table rows 2, 5 and 9,
    // position 1 means row 5.
    QList<qsizetype> rows; // table rows of this program's history, in table order
    for (qsizetype r = 0; r < m_pPCHistory.size(); ++r)
        if (resultrows::valueAt(m_pPCHistory, r, swIdColumn) == id)
            rows.append(r);
    QList<qsizetype> doomed;
    // Positions out of range are passed over and repeated ones count once; otherwise a
    // neighbouring row would go too and the count would drop too far.
    for (const int32_t position : positions)
        if (position >= 0 && position < rows.size() && !doomed.contains(rows.at(position)))
            doomed.append(rows.at(position));
    if (doomed.isEmpty())
        return false;
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    for (const qsizetype r : doomed)
        m_pPCHistory.removeAt(r);
    // Only this program's counts change: lowered by what went, the licences capped.
    const int64_t installed = std::max<int64_t>(0, int64_t(intValue(m_pSWList.select(swRow, kInstall))) - doomed.size());
    // Removing 2 of 5 installs with 4 licensed leaves 3 and 3; with 1 licensed it leaves 3 and 1.
    const int64_t licensed = std::min<int64_t>(installed, intValue(m_pSWList.select(swRow, kRight)));
    m_pSWList.setValue(swRow, kInstall, resultrows::countText(installed));
    m_pSWList.setValue(swRow, kRight, resultrows::countText(licensed));
    // Row swRow itself goes here when its count has reached 0, so the number must not be used
    // after this call.
    checkZeroCount();
    return true;
}

bool FileRST::deletePCHistory(QList<int32_t>& indices)
{
    if (indices.isEmpty())
        return false;
    std::sort(indices.begin(), indices.end(), std::greater<>());
    bool removed = false;
    // removeAt stands before the ||, so it runs for each index even after one has succeeded.
    for (const int32_t n : indices)
        removed = m_pPCHistory.removeAt(n) || removed;
    if (!removed)
        return false;
    historyCounting();
    checkZeroCount();
    return true;
}

void FileRST::sortByFieldName(const QString& name, const QString& subName, bool ascending)
{
    m_pSWList.sortByFieldName(name, subName, ascending);
}

void FileRST::moveRecord(int32_t row, bool isUp)
{
    // Row 0 moved up asks for a swap with -1; a swap that swapNum1 turns down is just logged.
    if (!m_pSWList.swapNum1(row, isUp ? row - 1 : row + 1))
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("move fail."));
}

Table* FileRST::newTable(const QString& tag, bool release)
{
    // The sections are registered by reference, so the object stays and only its
    // records go; `release` has nothing more to free.
    (void)release;
    Table* table = getTableByTag(tag);
    if (!table)
        return nullptr;
    // The columns are taken before close and set again after it, so the emptied table keeps its
    // layout.
    const QStringList fields = table->getFields();
    table->close();
    table->setFieldWithRecord(fields.join(kFieldTab), kFieldTab);
    table->setStartPosition(-1);
    table->setEndPosition(-1);
    return table;
}

void FileRST::sortPCHistoryWithUserID()
{
    resultrows::regroupHistory(m_pPCHistory, QStringLiteral("USER_ID"), m_pUserInfo);
}

void FileRST::sortPCHistoryWithSWID()
{
    // regroupHistory can drop rows as well as reorder them, and the counts in "#SWLIST" are not
    // adjusted here.
    const qsizetype dropped = resultrows::regroupHistory(m_pPCHistory, QStringLiteral("SW_ID"), m_pSWList);
    // Counts only: the file's text holds personal data.
    qCInfo(lcData).noquote() << QStringLiteral("sortPCHistoryWithSWID: %1 history rows kept, %2 dropped")
                                    .arg(m_pPCHistory.getCount())
                                    .arg(dropped);
}

bool FileRST::addTLSWithPath(const QString& name)
{
    FileTLS tls;
    if (!tls.openWithFileName(name, false)) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("addTLS fail"));
        return false;
    }
    return addTLS(&tls);
}
