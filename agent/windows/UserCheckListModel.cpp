/*
 * Turns the checklist file into an in-memory list of entries and back, makes entries from
 * application bundles and lays the list out for export. Loading splits each table row into the
 * eight values the editor shows and a group of columns it does not; saving joins the two again and
 * numbers the rows afresh. A drop takes another path: it is resolved to bundle paths, and each
 * path can then be read into an entry. The bundle functions are static and touch no model state,
 * so they depend only on their arguments, the file system and the stop flag.
 */
#include "agent/windows/UserCheckListModel.h"

#include "data/CommonLib.h"
#include "data/FieldText.h"
#include "data/FileCheckList.h"
#include "platform/PXFolderInfo.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kDash = QStringLiteral("-");
const QString kTab = QStringLiteral("\t");
// load() fills `kept` in this order and save() appends it in the same order, so reordering the
// names moves the columns of the written file.
const QStringList kKeptColumns = {
    QStringLiteral("SW_TYPE"), QStringLiteral("GRP_ID"),    QStringLiteral("GRP_NAME"), QStringLiteral("GRP_SEQ"),
    QStringLiteral("REG_PATH"), QStringLiteral("FILE_SIZE"), QStringLiteral("SHA1"),
};
// The file column of each key, in key order.
const QStringList kFileColumns = {
    QStringLiteral("COMPANY"), QStringLiteral("DISP_PRODUCT"),  QStringLiteral("DISP_COMPANY"),
    QStringLiteral("PRODUCT"), QStringLiteral("VERSION"),       QStringLiteral("ORIGINAL_FILE"),
    QStringLiteral("EXE_FILE"), QStringLiteral("PRICE"),
};

// Positions in UserCheckListEntry::values. keys(), labels() and kFileColumns follow the same
// order, so a change to one has to be made in all four.
enum Key { Copyright, Program, Company, Product, Version, Original, Exe, Price };

// An absent value and an empty one both come out as "-".
QString orDash(const std::optional<QString>& v)
{
    return v && !v->isEmpty() ? *v : kDash;
}

} // namespace

// ---- entry -----------------------------------------------------------------------------

const QStringList& UserCheckListEntry::keys()
{
    static const QStringList k = {
        QStringLiteral("copyright"), QStringLiteral("program"),  QStringLiteral("company"), QStringLiteral("product"),
        QStringLiteral("version"),   QStringLiteral("original"), QStringLiteral("exe"),     QStringLiteral("price"),
    };
    return k;
}

const QStringList& UserCheckListEntry::labels()
{
    static const QStringList l = {
        QStringLiteral("대표저작권사명"), QStringLiteral("대표프로그램명"), QStringLiteral("회사"),
        QStringLiteral("제품이름"),       QStringLiteral("제품버전"),       QStringLiteral("원본파일이름"),
        QStringLiteral("실행파일명"),     QStringLiteral("가격"),
    };
    return l;
}

// An unknown key gives a null string, and setValue() ignores one, so neither reaches outside the
// array.
QString UserCheckListEntry::value(const QString& key) const
{
    const qsizetype i = keys().indexOf(key);
    return i < 0 ? QString() : values[std::size_t(i)];
}

void UserCheckListEntry::setValue(const QString& key, const QString& value)
{
    const qsizetype i = keys().indexOf(key);
    if (i >= 0)
        values[std::size_t(i)] = cleanField(value);
}

// ---- file ------------------------------------------------------------------------------

UserCheckListModel::LoadResult UserCheckListModel::load(const QString& path)
{
    // Cleared before the checks, so a failing return leaves no entries of an earlier load behind.
    m_entries.clear();
    // exists() follows links and is false for a dangling one. The link test sends that case on to
    // stat(), so it is reported as Unreadable, not Missing.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return LoadResult::Missing;
    // Only a regular file is opened: a FIFO in its place would block the open.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return LoadResult::Unreadable;
    FileUserCheckList file;
    if (!file.openWithFileName(path, true))
        return LoadResult::Unreadable;
    const TableMulti& list = file.m_pCheckList;
    // Columns are found by name once, before the row loop, so reading does not rely on their order
    // in the file.
    QList<qint64> columns;
    for (const QString& c : kFileColumns)
        columns << list.getFieldIndex(c);
    QList<qint64> kept;
    for (const QString& c : kKeptColumns)
        kept << list.getFieldIndex(c);
    for (qsizetype r = 0; r < list.size(); ++r) {
        UserCheckListEntry e;
        for (int k = 0; k < 8; ++k)
            e.values[std::size_t(k)] = list.valueView(r, columns.at(k)).toString();
        QStringList rest;
        for (qint64 c : kept)
            rest << list.valueView(r, c, kDash).toString();
        e.kept = rest;
        m_entries.append(e);
    }
    return LoadResult::Loaded;
}

bool UserCheckListModel::save(const QString& path) const
{
    FileUserCheckList file;
    file.m_pHeader.insertRecord(QStringLiteral("123"), kTab);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const UserCheckListEntry& e = m_entries.at(i);
        const auto& v = e.values;
        // The written order is not the key order: company and program come after the file names.
        // The leading number is the position alone, so the third entry gets 4000002 whatever
        // number its row had when loaded.
        QStringList row{QString::number(4000000 + i), v[Copyright], v[Product], v[Version], v[Original],
                        v[Exe],                      v[Company],   v[Program], v[Price]};
        // Loaded entries keep what the editor does not show; new ones get "-".
        const QStringList rest = e.kept.value_or(QStringList(kKeptColumns.size(), kDash));
        // A kept list that is too short is filled up with "-" and a longer one is cut, so a row
        // has 9 + 7 = 16 fields.
        for (qsizetype c = 0; c < kKeptColumns.size(); ++c)
            row << rest.value(c, kDash);
        // The fields are cleaned before the join, because a tab inside a value would count as a
        // column break.
        file.m_pCheckList.insertRecord(CommonLib::incodingForSpecialCharacter(cleanFields(row).join(kTab)), kTab);
    }
    return file.saveAsFileName(path, true);
}

// ---- bundles ---------------------------------------------------------------------------

UserCheckListEntry UserCheckListModel::entryFromBundle(const QString& bundlePath)
{
    const platform::BundleInfo info = platform::BundleInfo::read(bundlePath);
    UserCheckListEntry e;
    e.values[Copyright] = kDash;
    e.values[Program] = kDash;
    const std::optional<QString> identifier = info.value(QStringLiteral("CFBundleIdentifier"));
    if (!identifier) {
        e.values[Company] = kDash;
    } else {
        // The part before the last names the company: "org.sample.editor" gives "sample", and
        // "editor" without a dot gives "editor". split() returns at least one part even for an
        // empty text, so first() is valid.
        const QStringList parts = identifier->split(QLatin1Char('.'));
        e.values[Company] = parts.size() >= 2 ? parts.at(parts.size() - 2) : parts.first();
    }
    // The display name hides the ".app" of an application.
    QString name = QFileInfo(bundlePath).fileName();
    // "Editor.app" becomes the product "Editor", while the original and exe values below keep
    // "Editor.app". A bare ".app" leaves nothing and becomes "-".
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    e.values[Product] = name.isEmpty() ? kDash : name;
    // CFBundleVersion is used only when the short version is absent. One that is present but empty
    // is not replaced and ends as "-".
    std::optional<QString> version = info.shortVersion();
    if (!version)
        version = info.value(QStringLiteral("CFBundleVersion"));
    e.values[Version] = orDash(version);
    e.values[Original] = QFileInfo(bundlePath).fileName();
    e.values[Exe] = e.values[Original];
    e.values[Price] = kDash;
    // Names and Info.plist texts can hold tabs or line ends, so they get the same cleaning as
    // typed values.
    for (QString& v : e.values)
        v = cleanField(v);
    return e;
}

bool UserCheckListModel::isApplicationBundle(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The length test refuses a folder named just ".app". isDir() follows links, so a link to a
    // folder passes here, unlike in findBundles().
    return name.size() > 4 && name.endsWith(QLatin1String(".app")) && QFileInfo(path).isDir();
}

QStringList UserCheckListModel::bundlesForDrop(const QStringList& paths, const std::atomic<bool>& stop)
{
    QStringList found;
    for (const QString& path : paths) {
        if (stop.load())
            break;
        // Only the name is tested, not whether the path is a folder. Dropping "/a/A.app", "/" and
        // "/b/B.app" in that order yields the first alone.
        if (QFileInfo(path).suffix() == QLatin1String("app"))
            found << path;
        else if (path == QLatin1String("/"))
            break; // "/" ends the drop
        else
            found << findBundles(path, stop);
    }
    return found;
}

QStringList UserCheckListModel::findBundles(const QString& folder, const std::atomic<bool>& stop)
{
    QStringList found;
    struct stat top {};
    // lstat() does not follow links, so a start folder that is itself a link yields nothing. Its
    // device number is kept to recognise other volumes below.
    if (::lstat(QFile::encodeName(folder).constData(), &top) != 0 || !S_ISDIR(top.st_mode))
        return found;
    // Depth first in name order, so the bundles come in the order a listing shows them.
    QStringList pending{folder};
    // `pending` is a stack: the folder added last is read next. A folder that cannot be opened is
    // skipped and the walk goes on.
    while (!pending.isEmpty() && !stop.load()) {
        const QString dir = pending.takeLast();
        DIR* d = ::opendir(QFile::encodeName(dir).constData());
        if (!d)
            continue;
        QStringList names;
        while (dirent* ent = ::readdir(d)) {
            const QString name = QFile::decodeName(ent->d_name);
            if (!name.startsWith(QLatin1Char('.')))
                names << name;
        }
        ::closedir(d);
        // readdir() promises no order. The comparison is by character code, so "B" comes before
        // "a".
        std::sort(names.begin(), names.end());
        QStringList subfolders;
        for (const QString& name : std::as_const(names)) {
            if (stop.load())
                break;
            const QString full = dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
            struct stat st {};
            if (::lstat(QFile::encodeName(full).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue; // links are never followed; files are no bundles
            if (st.st_dev != top.st_dev)
                continue; // another mounted volume
            // A bundle is recorded but not put on the stack, so applications nested inside it are
            // not found.
            if (QFileInfo(full).suffix() == QLatin1String("app"))
                found << full;
            else if (!PXFolderInfo::isFilePackage(full))
                subfolders << full;
        }
        // Pushed in reverse so that the first name is popped first: for "a" and "b" the stack gets
        // "b", then "a", and everything below "a" is walked before "b".
        for (qsizetype i = subfolders.size() - 1; i >= 0; --i)
            pending << subfolders.at(i);
    }
    return found;
}

// ---- export ----------------------------------------------------------------------------

QString UserCheckListModel::exportTitle()
{
    return QStringLiteral("사용자 정의 체크리스트");
}

HtmlExport UserCheckListModel::exportSheet() const
{
    QList<QStringList> rows;
    for (const UserCheckListEntry& e : m_entries)
        rows.append(QStringList(e.values.begin(), e.values.end()));
    return HtmlExport::sheet(exportTitle(), UserCheckListEntry::labels(), rows);
}
