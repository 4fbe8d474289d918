// Growing an investigation result from per-PC results and other investigation results.
#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/FileRST.h"
#include "data/ResultRows.h"
#include "platform/Log.h"

#include <QHash>

using resultrows::appendRecord;
using resultrows::countText;
using resultrows::intValue;
using resultrows::valueAt;

namespace {


qsizetype column(const Table& t, const char* name)
{
    return qsizetype(t.getFieldIndex(QLatin1String(name)));
}

// Adds `delta` to the count at `col` of a record (a value that is no number counts as 0).
void addToCount(TableMulti& table, qsizetype row, qsizetype col, int64_t delta)
{
    // The sum is made in 64 bits, and "3" plus 1 is stored as "4". A record too short for the
    // column stays as it is.
    if (col >= 0 && col < table.valueCount(row))
        table.setValueAt(row, col, countText(int64_t(intValue(table.valueView(row, col))) + delta));
}

} // namespace

// Copies of the three tables an add changes, with what the add keeps between rows;
// they replace the object's tables only when the whole add succeeded.
struct FileRST::Working {
    // Members are initialised in the order they are declared below, so the tables must stay first:
    // the index and both ID sources are built from these copies, not from rst.
    explicit Working(const FileRST& rst)
        : user(rst.m_pUserInfo), sw(rst.m_pSWList), history(rst.m_pPCHistory), index(sw), nextUser(&user), nextSw(&sw)
    {
    }
    TableMulti user;
    TableMulti sw;
    TableMulti history;
    resultrows::SoftwareRowIndex index;
    resultrows::NextId nextUser;
    resultrows::NextId nextSw;
};

void FileRST::commit(Working& work)
{
    // The index and the ID sources are not taken over: they served this add, and the next one
    // builds its own from the tables set here.
    m_pUserInfo = work.user;
    m_pSWList = work.sw;
    m_pPCHistory = work.history;
}

bool FileRST::addHRF(FileHRF* hrf)
{
    if (!hrf) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("add HRF fail: pHRF NULL."));
        return false;
    }
    PackageFolding folding(PackageFolding::Kind::InvestigationResult);
    folding.prepare(m_pPackage);
    // The per-PC result is not copied: addHRFInto sorts its software rows and hands them to the
    // folding, so the caller's object can change even when the add fails.
    Working work(*this);
    if (!addHRFInto(*hrf, work, folding))
        return false;
    commit(work);
    return true;
}

bool FileRST::addHRFWithArray(const QStringList& names, std::unique_ptr<FilePackage> package)
{
    // A package list given here stays with the object even if an add then fails; with null the
    // present one is used.
    if (package)
        m_pPackage = std::move(package);
    PackageFolding folding(PackageFolding::Kind::InvestigationResult);
    folding.prepare(m_pPackage);
    for (const QString& name : names) {
        FileHRF hrf;
        if (!hrf.openWithFileName(name, false))
            continue;
        // Each file starts from the tables the last commit left. If the second of three files is
        // refused, the first stays added and the third is not tried, while a file that does not
        // open is just skipped.
        Working work(*this);
        if (!addHRFInto(hrf, work, folding))
            return false;
        commit(work);
    }
    return true;
}

int FileRST::packaging(TableMulti* hrfRows, int32_t userId)
{
    if (!hrfRows)
        return 0;
    PackageFolding folding(PackageFolding::Kind::InvestigationResult);
    folding.prepare(m_pPackage);
    // Unlike addHRF, this works on the object's own tables with no copy to fall back on, and it
    // makes one folding pass where addHRFInto repeats them.
    resultrows::SoftwareRowIndex index(m_pSWList);
    resultrows::NextId nextSw(&m_pSWList);
    return folding.fold(*hrfRows, userId, {m_pSWList, m_pPCHistory, index, nextSw});
}

bool FileRST::addHRFInto(FileHRF& hrf, Working& work, const PackageFolding& folding)
{
    // A missing table and one of the wrong kind both come out null, and both are refused before
    // work is touched.
    auto* userInfo = dynamic_cast<TableSingle*>(hrf.getTableByTag(QStringLiteral("#USERINFO")));
    auto* software = dynamic_cast<TableMulti*>(hrf.getTableByTag(QStringLiteral("#SWLIST")));
    if (!userInfo || !software) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("return."));
        return false;
    }
    // New programs get their IDs in row order, so sorting first lets the numbering follow company
    // and product.
    software->sortByFieldName(QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"), true);

    // peek only looks; take below claims the number once the user row is in, so a refused row uses
    // up no ID.
    const int32_t u = work.nextUser.peek();
    if (u < 0) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("return."));
        return false;
    }
    const QString pcKinds = userInfo->select(0, QStringLiteral("PC_KINDS"));
    const QString userId = QString::number(u);
    if (work.user.add(userId + kFieldTab + userInfo->selectToStr(0), kFieldTab) < 0) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("return."));
        return false;
    }
    work.nextUser.take(u);

    // Passes repeat until one answers 0 or less. They are given the same index and ID source as
    // the row loop below, so both work from one set of programs and IDs.
    while (folding.fold(*software, u, {work.sw, work.history, work.index, work.nextSw}) > 0) {
    }
    // The user row is already in, so a PC with no software rows left still counts as a user.
    if (software->getCount() == 0)
        return true;

    const TableMulti& s = *software;
    const qsizetype gubun = column(s, "GUBUN"), dbId = column(s, "DB_ID"), dispCompany = column(s, "DISP_COMPANY"),
                    dispProduct = column(s, "DISP_PRODUCT"), price = column(s, "PRICE"), etc = column(s, "ETC"),
                    swType = column(s, "SW_TYPE"), grpId = column(s, "GRP_ID"), grpName = column(s, "GRP_NAME"),
                    grpSeq = column(s, "GRP_SEQ"), exeFile = column(s, "EXE_FILE"), path = column(s, "PATH"),
                    createDate = column(s, "CREATE_DATE"), serialNo = column(s, "SERIAL_NO"),
                    installDate = column(s, "INSTALL_DATE");
    const qsizetype idColumn = column(work.sw, "ID"), installColumn = column(work.sw, "INSTALL_CNT"),
                    rightColumn = column(work.sw, "RIGHT_CNT");
    const bool brandPc = pcKinds == QLatin1String("0");

    RecordValues row;
    for (qsizetype r = 0; r < s.size(); ++r) {
        s.values(r, row);
        // A brand PC's operating system comes licensed with it.
        const bool licensed = brandPc && valueAt(row, etc) == u"OS";
        auto history = [&](QStringView swId) {
            appendRecord(work.history, {userId, swId, valueAt(row, exeFile), valueAt(row, path),
                                        valueAt(row, createDate), valueAt(row, serialNo), valueAt(row, installDate)});
        };
        // The COMPANY and PRODUCT columns of the investigation result are filled from DISP_COMPANY
        // and DISP_PRODUCT, so the search must use those too. The plain names could miss a row
        // added by this same loop.
        const qsizetype found = work.index.find(valueAt(row, gubun), valueAt(row, dispCompany), valueAt(row, dispProduct));
        if (found >= 0) {
            // One is added per finding, not per PC, which keeps INSTALL_CNT in step with the
            // history row written next. Rows A, A, B on an empty result give A a count of 2 and B
            // a count of 1.
            addToCount(work.sw, found, installColumn, 1);
            if (licensed)
                addToCount(work.sw, found, rightColumn, 1);
            history(valueAt(work.sw, found, idColumn));
            continue;
        }
        // Without an ID this row is left out, and the remaining rows still go on.
        const int32_t newId = work.nextSw.peek();
        if (newId < 0)
            continue;
        const QString swId = QString::number(newId);
        // The thirteen values follow the column order of "#SWLIST", with this first finding
        // already counted as 1.
        const qsizetype added = appendRecord(
            work.sw, {swId, valueAt(row, gubun), valueAt(row, dbId), valueAt(row, dispCompany),
                      valueAt(row, dispProduct), valueAt(row, price), u"1", valueAt(row, etc),
                      valueAt(row, swType), valueAt(row, grpId), valueAt(row, grpName), valueAt(row, grpSeq),
                      licensed ? u"1" : u"0"});
        if (added < 0)
            continue;
        // Without this, the next row of the same program would not be found and would get a second
        // entry.
        work.index.noteAppended(work.sw, added);
        work.nextSw.take(newId);
        history(swId);
    }
    return true;
}

bool FileRST::mergeRST(FileRST* other)
{
    if (!other)
        return false;
    Working work(*this);
    if (!mergeInto(*other, work))
        return false;
    // Counts are summed, not derived from the history: a recount would cap the licences
    // an investigator typed.
    commit(work);
    return true;
}

bool FileRST::mergeRSTWithArray(const QStringList& paths)
{
    for (const QString& path : paths) {
        FileRST other;
        if (!other.openWithFileName(path, true))
            continue;
        // Each path is committed by itself, so a failure here keeps the merges made before it.
        if (!mergeRST(&other))
            return false;
    }
    return true;
}

// Adds the other result's users, then its programs, each with its history rows. Users come first
// because the history rows need their new IDs. On false, work is left half filled and the caller
// drops it without a commit.
bool FileRST::mergeInto(const FileRST& other, Working& work)
{
    // Users: each gets a new ID; the other result's ID text stands for it.
    const TableMulti& users = other.m_pUserInfo;
    // Same order as the columns after ID in "#USERINFO", since the values are appended by
    // position.
    const QStringList userFields{QStringLiteral("GROUP_NAME"), QStringLiteral("PC_NAME"), QStringLiteral("USER_NAME"),
                                 QStringLiteral("CPU_KINDS"),  QStringLiteral("OS_KINDS"), QStringLiteral("PC_KINDS"),
                                 QStringLiteral("PC_IP"),      QStringLiteral("PC_CPU")};
    QHash<QString, QString> newUserIds;
    const int32_t userCount = int32_t(users.getCount());
    for (int32_t i = 0; i < userCount; ++i) {
        const int32_t n = work.nextUser.peek();
        if (n < 0)
            return false;
        QStringList values{QString::number(n)};
        for (const QString& field : userFields)
            values.append(users.select(i, field));
        if (appendRecord(work.user, values) < 0)
            return false;
        work.nextUser.take(n);
        // If the other result's user "1" becomes "8" here, its history rows are rewritten from "1"
        // to "8" through this map.
        newUserIds.insert(users.select(i, QStringLiteral("ID")), values.first());
    }

    // The other result's history by program, in table order: one pass, not one per program.
    const TableMulti& otherHistory = other.m_pPCHistory;
    const qsizetype otherSwId = column(otherHistory, "SW_ID"), otherUserId = column(otherHistory, "USER_ID");
    // The keys are views into the other result's history, which stays unchanged while the map is
    // in use.
    QHash<QStringView, QList<qsizetype>> historyByProgram;
    for (qsizetype r = 0; r < otherHistory.size(); ++r)
        historyByProgram[valueAt(otherHistory, r, otherSwId)].append(r);
    const QStringList historyFields{QStringLiteral("EXE_FILE"), QStringLiteral("PATH"), QStringLiteral("CREATE_DATE"),
                                    QStringLiteral("SERIAL_NO"), QStringLiteral("INSTALL_DATE")};
    QList<qsizetype> historyColumns;
    for (const QString& field : historyFields)
        historyColumns.append(qsizetype(otherHistory.getFieldIndex(field)));

    const TableMulti& programs = other.m_pSWList;
    // The order matters twice: positions 0, 2, 3, 5 and 11 are read below, and with the ID put in
    // front the list is a whole "#SWLIST" record.
    const QStringList programFields{QStringLiteral("GUBUN"),    QStringLiteral("DB_ID"),    QStringLiteral("COMPANY"),
                                    QStringLiteral("PRODUCT"),  QStringLiteral("PRICE"),    QStringLiteral("INSTALL_CNT"),
                                    QStringLiteral("ETC"),      QStringLiteral("SW_TYPE"),  QStringLiteral("GRP_ID"),
                                    QStringLiteral("GRP_NAME"), QStringLiteral("GRP_SEQ"),  QStringLiteral("RIGHT_CNT")};
    const qsizetype idColumn = column(work.sw, "ID"), installColumn = column(work.sw, "INSTALL_CNT"),
                    rightColumn = column(work.sw, "RIGHT_CNT");
    const int32_t programCount = int32_t(programs.getCount());
    for (int32_t i = 0; i < programCount; ++i) {
        QStringList values;
        for (const QString& field : programFields)
            values.append(programs.select(i, field));
        QString targetId;
        const qsizetype found = work.index.find(values.at(0), values.at(2), values.at(3));
        if (found >= 0) {
            // Installs of 3 here and 2 there give 5, and the licensed counts are added in the same
            // way.
            addToCount(work.sw, found, installColumn, intValue(values.at(5)));
            addToCount(work.sw, found, rightColumn, intValue(values.at(11)));
            targetId = valueAt(work.sw, found, idColumn).toString();
        } else {
            const int32_t s = work.nextSw.peek();
            // Having no ID to give passes over this program and its history, whereas a refused row
            // ends the whole merge.
            if (s < 0)
                continue;
            targetId = QString::number(s);
            values.prepend(targetId);
            const qsizetype added = appendRecord(work.sw, values);
            if (added < 0)
                return false;
            work.index.noteAppended(work.sw, added);
            work.nextSw.take(s);
        }
        const QString programId = programs.select(i, QStringLiteral("ID"));
        for (const qsizetype r : historyByProgram.value(programId)) {
            const auto user = newUserIds.constFind(valueAt(otherHistory, r, otherUserId).toString());
            // A history row whose USER_ID belongs to no user of the other result is left out; the
            // counts added above are not lowered for it.
            if (user == newUserIds.constEnd())
                continue;
            QStringList record{user.value(), targetId};
            for (const qsizetype c : historyColumns)
                record.append(valueAt(otherHistory, r, c).toString());
            if (appendRecord(work.history, record) < 0)
                return false;
        }
    }
    return true;
}
