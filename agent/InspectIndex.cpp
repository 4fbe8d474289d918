/*
 * Each index class turns one database table into hash lookups in its constructor and afterwards
 * answers queries from them without changing them. Names are normalised the same way on both
 * sides, when the keys are built and when an application or file is looked up, and the two must
 * change together. What the lookups hold are record numbers of the table, not its values, so the
 * caller reads the columns from the same table. Absent executable names or versions lead to no
 * match by name instead of a match with an empty key.
 */
#include "agent/InspectIndex.h"

#include <algorithm>

namespace inspect {

namespace {

const QString kApp = QStringLiteral(".app");

// A value of record i, or the empty text past the record's end.
QString valueAt(const TableMulti& table, qsizetype i, int column)
{
    return table.valueView(i, column).toString();
}

// Two ascending index lists merged into one, without repeats.
QList<int> mergeAscending(const QList<int>& a, const QList<int>& b)
{
    QList<int> out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    // set_union keeps repeats that one input holds by itself; unique removes those, which works
    // because the merged list is sorted.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::optional<QString> firstVersionPart(const std::optional<QString>& version)
{
    if (!version)
        return std::nullopt;
    // "12.3.1" gives "12", "12" stays "12", and an empty text stays an empty but present part.
    const qsizetype dot = version->indexOf(QLatin1Char('.'));
    return dot < 0 ? *version : version->left(dot);
}

QString deletingPathExtension(const QString& name)
{
    QString path = name;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // For "/a/.app" the slash is at 2 and the dot at 3, so the name stays whole; for "/a/b.app"
    // the dot is at 4 and the result is "/a/b".
    if (dot <= slash + 1) // no dot in the last component, or only a leading one
        return path;
    return path.left(dot);
}

bool isCommercial(const QString& swType)
{
    return swType == QLatin1String("0") || swType == QStringLiteral("상용");
}

int Columns::operator()(const QString& name) const
{
    // An unknown column name gives -1.
    return int(m_table.m_arrField().indexOf(name));
}

FilterIndex::FilterIndex(const TableMulti& filter)
{
    const Columns col(filter);
    const int version = col(QStringLiteral("VERSION"));
    const int original = col(QStringLiteral("ORIGINAL_FILE"));
    for (qsizetype i = 0; i < filter.size(); ++i) {
        // The line break keeps name and version part apart in the key. The part can be
        // dereferenced because valueAt returns a text, never an absent value.
        const QString name = valueAt(filter, i, original).toLower().remove(kApp);
        m_keys.insert(name + QLatin1Char('\n') + *firstVersionPart(valueAt(filter, i, version)));
    }
}

bool FilterIndex::excludes(const std::optional<QString>& executable, const std::optional<QString>& shortVersion) const
{
    const std::optional<QString> part = firstVersionPart(shortVersion);
    if (!executable || !part || m_keys.isEmpty())
        return false;
    return m_keys.contains(executable->toLower() + QLatin1Char('\n') + *part);
}

MainCheckListIndex::MainCheckListIndex(const TableMulti& checkList)
{
    const int exe = Columns(checkList)(QStringLiteral("EXE_FILE"));
    for (qsizetype i = 0; i < checkList.size(); ++i) {
        const QString exeFile = valueAt(checkList, i, exe);
        const QString lower = exeFile.toLower();
        const qsizetype at = lower.indexOf(kApp);
        // "my.app.app" has its first ".app" at 2, but an ending would be at 10 - 4 = 6, so the
        // record is skipped.
        if (at < 0 || at != lower.size() - kApp.size())
            continue; // no ".app" ending, or an earlier ".app"
        m_byName[deletingPathExtension(exeFile).toLower()].append(int(i));
    }
}

const QList<int>& MainCheckListIndex::recordsFor(const std::optional<QString>& executable) const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const QList<int> none;
    if (!executable)
        return none;
    const auto it = m_byName.constFind(executable->toLower());
    return it == m_byName.constEnd() ? none : it.value();
}

UserCheckListIndex::UserCheckListIndex(const TableMulti& checkList)
{
    const Columns col(checkList);
    const int exe = col(QStringLiteral("EXE_FILE"));
    const int sha1 = col(QStringLiteral("SHA1"));
    for (qsizetype i = 0; i < checkList.size(); ++i) {
        m_byName[deletingPathExtension(valueAt(checkList, i, exe)).toLower()].append(int(i));
        // A record too short to reach the SHA1 column stays out of the digest lookup.
        if (sha1 >= 0 && sha1 < checkList.valueCount(i))
            m_bySha1[checkList.valueView(i, sha1).toString()].append(int(i));
    }
}

QList<int> UserCheckListIndex::recordsFor(const std::optional<QString>& executable, bool useHashCode,
                                          const std::function<std::optional<QString>()>& digest) const
{
    QList<int> byName;
    if (executable)
        byName = m_byName.value(executable->toLower());
    if (!useHashCode || m_bySha1.isEmpty())
        return byName;
    // Computing a digest can mean reading a whole executable, so it comes after the checks that
    // make it needless.
    const std::optional<QString> d = digest();
    if (!d)
        return byName;
    const auto it = m_bySha1.constFind(*d);
    if (it == m_bySha1.constEnd())
        return byName;
    return mergeAscending(byName, it.value());
}

QString FontCheckListIndex::keyOf(const QString& exeFile)
{
    // The marker goes first so that trimming also takes the space it leaves: "(OSX) Foo" becomes "
    // Foo", then "foo".
    return QString(exeFile).remove(QStringLiteral("(OSX)")).trimmed().toLower();
}

FontCheckListIndex::FontCheckListIndex(const TableMulti& fontList)
{
    const int exe = Columns(fontList)(QStringLiteral("EXE_FILE"));
    for (qsizetype i = 0; i < fontList.size(); ++i) {
        const QString key = keyOf(valueAt(fontList, i, exe));
        if (key.isEmpty())
            continue;
        m_byKey[key].append(int(i));
        // The longest key bounds the substrings that recordsFor has to try.
        m_longestKey = std::max(m_longestKey, key.size());
    }
}

QList<int> FontCheckListIndex::recordsFor(const QString& fileName) const
{
    QList<int> out;
    if (m_byKey.isEmpty())
        return out;
    // Every substring of the name up to the longest key is a candidate key.
    const QString name = fileName.toLower();
    // A key can occur twice in a name, as "ab" does in "abab"; its records are still listed once.
    QSet<QString> seen;
    for (qsizetype start = 0; start < name.size(); ++start) {
        const qsizetype most = std::min(m_longestKey, name.size() - start);
        for (qsizetype len = 1; len <= most; ++len) {
            const QString part = name.mid(start, len);
            const auto it = m_byKey.constFind(part);
            if (it == m_byKey.constEnd() || seen.contains(part))
                continue;
            seen.insert(part);
            out.append(it.value());
        }
    }
    // Hits come in the order of their position in the name; sorting restores record order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace inspect
