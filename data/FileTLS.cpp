/*
 * Gathers per-PC results into the user, software, history and key tables of one list document. The
 * addHRF overloads all end in addOne, which adds a user row, folds packages, then turns each
 * remaining software row into a new program row or a higher count on an existing one. History rows
 * tie user and program together by their IDs. A Merge object carries the program index, the ID
 * counters and the prepared package rows from file to file, so rows added during a merge have to
 * be reported to it. A replacement package list must be in place before the Merge is built,
 * because its constructor prepares the folding from m_pPackage.
 */
#include "data/FileTLS.h"

#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/PXUserDefaults.h"
#include "data/ResultRows.h"
#include "platform/Log.h"

using resultrows::appendRecord;
using resultrows::intValue;
using resultrows::valueAt;

namespace {


// Column positions of a per-PC result's software table, looked up once per file.
struct HrfColumns {
    // Takes a position for each column by name, so addOne can read rows by index without repeating
    // the name lookup for every row. The positions belong to the table passed in and must not be
    // used with another one.
    explicit HrfColumns(const TableMulti& t)
        : gubun(t.getFieldIndex(QStringLiteral("GUBUN")))
        , dbId(t.getFieldIndex(QStringLiteral("DB_ID")))
        , company(t.getFieldIndex(QStringLiteral("COMPANY")))
        , product(t.getFieldIndex(QStringLiteral("PRODUCT")))
        , version(t.getFieldIndex(QStringLiteral("VERSION")))
        , originalFile(t.getFieldIndex(QStringLiteral("ORIGINAL_FILE")))
        , exeFile(t.getFieldIndex(QStringLiteral("EXE_FILE")))
        , dispCompany(t.getFieldIndex(QStringLiteral("DISP_COMPANY")))
        , dispProduct(t.getFieldIndex(QStringLiteral("DISP_PRODUCT")))
        , price(t.getFieldIndex(QStringLiteral("PRICE")))
        , path(t.getFieldIndex(QStringLiteral("PATH")))
        , createDate(t.getFieldIndex(QStringLiteral("CREATE_DATE")))
        , serialNo(t.getFieldIndex(QStringLiteral("SERIAL_NO")))
        , swType(t.getFieldIndex(QStringLiteral("SW_TYPE")))
        , installDate(t.getFieldIndex(QStringLiteral("INSTALL_DATE")))
    {
    }
    qsizetype gubun, dbId, company, product, version, originalFile, exeFile, dispCompany, dispProduct, price, path,
        createDate, serialNo, swType, installDate;
};

} // namespace

// What one merge keeps between its files: the software rows by program, the next IDs
// and the package rows, so each is read once per merge rather than once per finding.
struct FileTLS::Merge {
    explicit Merge(FileTLS& tls)
        : index(tls.m_pSWList)
        , nextUser(&tls.m_pUserInfo)
        , nextSw(&tls.m_pSWList)
        , folding(PackageFolding::Kind::MergedList)
    {
        folding.prepare(tls.m_pPackage);
    }
    resultrows::SoftwareRowIndex index;
    resultrows::NextId nextUser;
    resultrows::NextId nextSw;
    PackageFolding folding;
};

const FileTraits FileTLS::kTraits{
    .className = "FileTLS",
    .logsRecordText = false,
    .openFailed = "%s(%d) // ERROR : TLS FILE OPEN FAIL. (error code: %d)",
    .decryptFailed = "%s(%d) // ERROR : TLS DECRYPT FAIL",
    .damaged = "%s(%d) // TLS DAMAGED.",
    .saveWithoutPath = "file does not open.",
    .writeFailed = "%s (%d) // error code? %d",
};

// Gives each table its tag and tab-separated columns, then registers it together with its own
// failure message. The column order matters beyond the file layout: addOne appends records by
// position, so its 12 software values, 7 history values and 5 key values must change along with
// these lists.
FileTLS::FileTLS() : FileFramework(kTraits)
{
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("ScrutorVer"), kFieldTab);
    m_pUserInfo.setTag(QStringLiteral("#USERINFO"));
    m_pUserInfo.setFieldWithRecord(
        QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"), kFieldTab);
    m_pSWList.setTag(QStringLiteral("#SWLIST"));
    m_pSWList.setFieldWithRecord(
        QStringLiteral("ID\tGUBUN\tDB_ID\tCOMPANY\tPRODUCT\tPRICE\tINSTALL_CNT\tETC\tSW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ"),
        kFieldTab);
    m_pPCHistory.setTag(QStringLiteral("#PCHISTORY"));
    m_pPCHistory.setFieldWithRecord(
        QStringLiteral("USER_ID\tSW_ID\tEXE_FILE\tPATH\tCREATE_DATE\tSERIAL_NO\tINSTALL_DATE"), kFieldTab);
    m_pKeyList.setTag(QStringLiteral("#KEYLIST"));
    m_pKeyList.setFieldWithRecord(QStringLiteral("COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE"), kFieldTab);
    addSection(m_pHeader, "%s(%d) // HEADER DATA INSERT FAIL");
    addSection(m_pUserInfo, "%s(%d) // USERINFO DATA INSERT FAIL");
    addSection(m_pSWList, "%s(%d) // SWLIST DATA INSERT FAIL");
    addSection(m_pPCHistory, "%s(%d) // PCHISTORY DATA INSERT FAIL");
    addSection(m_pKeyList, "%s(%d) // KEYLIST DATA INSERT FAIL");

    m_pPackage = openPackageList();
}

FileTLS::~FileTLS() = default;

QString FileTLS::folder() const
{
    return PXUserDefaults::standardUserDefaults()->TLSFolderPath();
}

void FileTLS::willWriteContents() const
{
    qCInfo(lcData).noquote() << QString::number(m_pPCHistory.getCount());
}

// Works on a temporary counter, so the number is not reserved: two calls with no row added in
// between give the same answer.
int32_t FileTLS::getNewId(const TableMulti* table) const
{
    if (!table) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("ERROR: TLS new id"));
        return -1;
    }
    return resultrows::NextId(table).peek();
}

// The package list is swapped first, since addFiles prepares the folding from whatever m_pPackage
// holds on entry. A null argument keeps the current list.
bool FileTLS::addHRF(const QStringList& names, std::unique_ptr<FilePackage> package)
{
    if (package)
        m_pPackage = std::move(package);
    return addFiles(names, false, false);
}

bool FileTLS::addHRF(const QStringList& names, bool isFullPath, std::unique_ptr<FilePackage> package)
{
    if (package)
        m_pPackage = std::move(package);
    return addFiles(names, isFullPath, true);
}

// Shared loop of both name-list overloads. Skipped files do not change the answer; it is false
// only when progress is on and the cancel flag is set, even if that happened during the last file.
// As the flag is never cleared, a later merge with progress on this object stops before its first
// file.
bool FileTLS::addFiles(const QStringList& names, bool isFullPath, bool withProgress)
{
    m_skipped.clear();
    Merge merge(*this);
    qint64 opened = 0;
    // One file in memory at a time, each emptied out once it is added; the object and
    // its storage serve the next file.
    FileHRF hrf;
    for (const QString& name : names) {
        if (withProgress && processCanceled.load())
            break;
        hrf.emptyForNextFile();
        if (!hrf.openWithFileName(name, isFullPath)) {
            m_skipped.append(name);
            continue;
        }
        // Counts files that opened, starting at 0, and moves on even if addOne then refuses the
        // file. With three names, an unopenable second one gives reports 0 and 1, while a second
        // one that opens but is refused gives 0 and 2.
        const qint64 position = opened++;
        if (!addOne(&hrf, merge)) {
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("add HRF fail."));
            m_skipped.append(name);
            continue;
        }
        if (!withProgress)
            continue;
        // The pointer is loaded once, so the null check and the call use the same value even if
        // setDelegate runs on another thread in between.
        if (PXProgressBarDelegate* receiver = _delegate.load())
            receiver->controllerProgress(double(position));
    }
    return !(withProgress && processCanceled.load());
}

bool FileTLS::addHRF(FileHRF* hrf)
{
    if (!hrf) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("add HRF fail: pHRF NULL."));
        return false;
    }
    // Each call builds a fresh Merge from the tables as they stand, so the row index and ID
    // counters are set up again per call. The name-list overloads share one Merge across all their
    // files.
    Merge merge(*this);
    return addOne(hrf, merge);
}

// Runs a single folding pass with its own Merge, whereas addOne repeats passes until one folds
// nothing. Null rows count as nothing folded.
int FileTLS::packaging(TableMulti* hrfRows, int32_t userId)
{
    if (!hrfRows)
        return 0;
    Merge merge(*this);
    return merge.folding.fold(*hrfRows, userId, {m_pSWList, m_pPCHistory, merge.index, merge.nextSw});
}

bool FileTLS::addOne(FileHRF* hrf, Merge& merge)
{
    if (!hrf) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("add HRF fail: pHRF NULL."));
        return false;
    }
    auto* userInfo = dynamic_cast<TableSingle*>(hrf->getTableByTag(QStringLiteral("#USERINFO")));
    auto* software = dynamic_cast<TableMulti*>(hrf->getTableByTag(QStringLiteral("#SWLIST")));
    // The ID is only peeked at here and taken once the user row is accepted, so a refused file
    // does not use up a number. All these checks come before the first change to the tables.
    const int32_t u = merge.nextUser.peek();
    if (u < 0 || !userInfo || !software) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("return."));
        return false;
    }
    const QString userId = QString::number(u);
    if (m_pUserInfo.add(userId + kFieldTab + userInfo->selectToStr(0), kFieldTab) < 0) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("return."));
        return false;
    }
    merge.nextUser.take(u);

    const PackageFolding::Target target{m_pSWList, m_pPCHistory, merge.index, merge.nextSw};
    // Passes repeat until one reports nothing folded. This has to finish before the loop below,
    // which handles whatever software then holds as single programs.
    while (merge.folding.fold(*software, u, target) > 0) {
    }

    const HrfColumns c(*software);
    const qsizetype installColumn = m_pSWList.getFieldIndex(QStringLiteral("INSTALL_CNT"));
    const qsizetype idColumn = m_pSWList.getFieldIndex(QStringLiteral("ID"));
    RecordValues row;
    for (qsizetype r = 0; r < software->size(); ++r) {
        software->values(r, row);
        const QStringView gubun = valueAt(row, c.gubun);
        // Reads the current row by reference and must therefore be called before row is refilled.
        // Both branches below use it, so a finding gets its history row whether its program is new
        // or already listed.
        auto history = [&](QStringView swId) {
            appendRecord(m_pPCHistory, {userId, swId, valueAt(row, c.exeFile), valueAt(row, c.path),
                                        valueAt(row, c.createDate), valueAt(row, c.serialNo),
                                        valueAt(row, c.installDate)});
        };
        // A program is identified by GUBUN together with the display company and display product.
        // Differences in version, path or file name alone do not make a second software row.
        const qsizetype found = merge.index.find(gubun, valueAt(row, c.dispCompany), valueAt(row, c.dispProduct));
        if (found >= 0) {
            // Raises the stored count by one, so "3" becomes "4". The sum is formed in 64 bits so
            // that adding one cannot overflow a 32-bit value, and a row too short to have the
            // column is left as it is.
            if (installColumn >= 0 && installColumn < m_pSWList.valueCount(found))
                m_pSWList.setValueAt(found, installColumn,
                                     resultrows::countText(int64_t(intValue(m_pSWList.valueView(found, installColumn))) + 1));
            history(valueAt(m_pSWList, found, idColumn));
            continue;
        }
        const int32_t s = merge.nextSw.peek();
        if (s >= 0) {
            const QString swId = QString::number(s);
            // Values follow the column order of m_pSWList. The display names fill COMPANY and
            // PRODUCT, while the result's own company, product, original file and version go into
            // ETC, GRP_ID, GRP_NAME and GRP_SEQ.
            const qsizetype added = appendRecord(
                m_pSWList, {swId, gubun, valueAt(row, c.dbId), valueAt(row, c.dispCompany),
                            valueAt(row, c.dispProduct), valueAt(row, c.price), u"1",
                            valueAt(row, c.company), valueAt(row, c.swType), valueAt(row, c.product),
                            valueAt(row, c.originalFile), valueAt(row, c.version)});
            // Only an accepted row is indexed, uses up its ID and gets a history row; otherwise
            // history would point to a software ID that is not in the list. Without noteAppended,
            // the next finding of this program would not be matched to the new row.
            if (added >= 0) {
                merge.index.noteAppended(m_pSWList, added);
                merge.nextSw.take(s);
                history(swId);
            }
        }
        // The key list takes it even when the software row was refused.
        if (gubun == u"2")
            appendRecord(m_pKeyList, {valueAt(row, c.company), valueAt(row, c.product), valueAt(row, c.version),
                                      valueAt(row, c.originalFile), valueAt(row, c.exeFile)});
    }
    return true;
}

void FileTLS::sortPCHistoryWithUserID()
{
    resultrows::regroupHistory(m_pPCHistory, QStringLiteral("USER_ID"), m_pUserInfo);
}
