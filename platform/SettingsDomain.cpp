/*
 * Turns a map of variants into JSON text and back, and keeps that text in one file per domain.
 * Changes meet in update(): setValue() and remove() both end there, and it merges them into what
 * readAll() returns and sends the result of encode() through SafeWrite. Reading runs from
 * readAll() through decode() to fromJson(). The two directions must agree on the tags and the key
 * escaping, so a tag added in toJson() needs its branch in fromJson(). The object holds just a
 * name and a path and caches no values, so a read sees what other processes wrote.
 */
#include "platform/SettingsDomain.h"

#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SafeWrite.h"
#include "platform/WriteTarget.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace platform {

namespace {

// Tagged objects carry the kinds JSON has no word for. A dictionary key that starts
// with "$" is stored with one more "$" in front, so it never reads back as a tag.
const QString kData = QStringLiteral("$data");
const QString kUrl = QStringLiteral("$url");
const QString kDate = QStringLiteral("$date");
const QString kReal = QStringLiteral("$real");

QString escapeKey(const QString& key)
{
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

// Takes off the one "$" that escapeKey() put in front: "$url" is stored as "$$url" and read back
// as "$url". A key with a single leading "$" is left as it is.
QString unescapeKey(const QString& key)
{
    return key.startsWith(QLatin1String("$$")) ? key.mid(1) : key;
}

// Declared ahead because mapToJson() and toJson() call each other for nested dictionaries.
std::optional<QJsonValue> toJson(const QVariant& v);

// A value that toJson() cannot store is left out together with its key; the rest of the map is
// still written.
QJsonObject mapToJson(const QVariantMap& map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (const auto j = toJson(it.value()))
            o.insert(escapeKey(it.key()), *j);
    return o;
}

std::optional<QJsonValue> toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::Bool:
        return QJsonValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // The width is not kept: a short 5 and an int 5 are both stored as a bare 5 and come back
        // as a 64-bit integer.
        return QJsonValue(v.toLongLong());
    case QMetaType::Float:
    // 3.0 is stored as {"$real": 3}, while 2.5 needs no tag because its fraction already marks it
    // as floating point.
    case QMetaType::Double: {
        const double d = v.toDouble();
        // An integral double would read back as an integer: keep its kind with a tag.
        if (std::isfinite(d) && d == std::floor(d))
            return QJsonObject{{kReal, d}};
        return QJsonValue(d);
    }
    case QMetaType::QString:
        return QJsonValue(v.toString());
    case QMetaType::QByteArray:
        // JSON strings hold Unicode text, not raw bytes, so a buffer goes in as base64: the two
        // bytes "Hi" become "SGk=".
        return QJsonObject{{kData, QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QUrl:
        return QJsonObject{{kUrl, v.toUrl().toString(QUrl::FullyEncoded)}};
    case QMetaType::QDateTime:
        return QJsonObject{{kDate, v.toDateTime().toString(Qt::ISODateWithMs)}};
    case QMetaType::QDate:
        // A plain date is stored as the first moment of its day, so it reads back as a date-time,
        // not as a date.
        return QJsonObject{{kDate, v.toDate().startOfDay().toString(Qt::ISODateWithMs)}};
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QString& s : v.toStringList())
            a.append(s);
        return a;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        // An element that cannot be stored is skipped without a placeholder, so later elements
        // move up one index.
        for (const QVariant& e : v.toList())
            if (const auto j = toJson(e))
                a.append(*j);
        return a;
    }
    case QMetaType::QVariantMap:
        return mapToJson(v.toMap());
    // Goes through a sorted map to share mapToJson(), and reads back as a map.
    case QMetaType::QVariantHash: {
        const QVariantHash h = v.toHash();
        QVariantMap m;
        for (auto it = h.cbegin(); it != h.cend(); ++it)
            m.insert(it.key(), it.value());
        return mapToJson(m);
    }
    default:
        // Other kinds that convert to text are stored as plain text and come back as strings.
        if (v.canConvert<QString>())
            return QJsonValue(v.toString());
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings: a value of kind %1 cannot be stored").arg(QString::fromLatin1(v.typeName()));
        return std::nullopt;
    }
}

QVariant fromJson(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Bool:
        return j.toBool();
    case QJsonValue::Double: {
        const QVariant v = j.toVariant();
        // Whole numbers arrive here as 64-bit integers and stay so; the other numbers become
        // doubles.
        return v.typeId() == QMetaType::LongLong ? v : QVariant(j.toDouble());
    }
    case QJsonValue::String:
        return j.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& e : j.toArray())
            list.append(fromJson(e));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        // A tagged object has exactly one key. With more keys, or an unknown tag, the object is
        // read as an ordinary dictionary.
        if (o.size() == 1) {
            const QString tag = o.begin().key();
            const QJsonValue val = o.begin().value();
            if (tag == kData)
                return QByteArray::fromBase64(val.toString().toLatin1());
            if (tag == kUrl)
                return QUrl(val.toString(), QUrl::StrictMode);
            if (tag == kDate)
                return QDateTime::fromString(val.toString(), Qt::ISODateWithMs);
            if (tag == kReal)
                return val.toDouble();
        }
        QVariantMap map;
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(unescapeKey(it.key()), fromJson(it.value()));
        return map;
    }
    default:
        // A JSON null becomes an invalid variant, which mapToJson() drops at the next write.
        return {};
    }
}

} // namespace

SettingsDomain::SettingsDomain(const QString& name)
    : SettingsDomain(name, configHomePath())
{
}

SettingsDomain::SettingsDomain(const QString& name, const QString& folder)
    : m_name(name)
    , m_path(folder + QLatin1Char('/') + name + QStringLiteral(".json"))
{
}

QByteArray SettingsDomain::encode(const QVariantMap& values)
{
    return QJsonDocument(mapToJson(values)).toJson(QJsonDocument::Indented);
}

// An empty or blank file counts as an empty domain; nothing is returned only for text that does
// not parse or whose top level is not an object. Tags are not looked for at the top level, since
// encode() always writes a plain dictionary there.
std::optional<QVariantMap> SettingsDomain::decode(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty())
        return QVariantMap();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    QVariantMap map;
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(unescapeKey(it.key()), fromJson(it.value()));
    return map;
}

// Takes no lock: the writer renames a finished file into place, so a reader gets the old content
// or the new, never a half-written mix.
QVariantMap SettingsDomain::readAll() const
{
    QFile f(m_path);
    // A domain never written yet is normal, so this case logs nothing.
    if (!f.exists())
        return {};
    // Reading a FIFO waits for ever: only a regular file is read.
    if (!isWritableTarget(m_path, "settings"))
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform).noquote() << PX_WHERE(QStringLiteral("settings file %1 cannot be read").arg(QFileInfo(m_path).fileName()));
        return {};
    }
    const auto map = decode(f.readAll());
    if (!map) {
        qCWarning(lcPlatform).noquote() << PX_WHERE(QStringLiteral("settings file %1 is damaged; read as empty").arg(QFileInfo(m_path).fileName()));
        return {};
    }
    return *map;
}

bool SettingsDomain::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid())
        return update({}, {key});
    return update({{key, value}});
}

bool SettingsDomain::remove(const QString& key)
{
    return update({}, {key});
}

bool SettingsDomain::update(const QVariantMap& changes, const QStringList& removals)
{
    const QString fileName = QFileInfo(m_path).fileName();
    auto fail = [&](const QString& why) {
        qCWarning(lcPlatform).noquote() << PX_WHERE(QStringLiteral("settings file %1 not written: %2").arg(fileName, why));
        return false;
    };

    // The folder must exist before the lock, because the lock file is created in it.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(QStringLiteral("its folder cannot be made"));
    // A device, FIFO or socket at the path is never read or replaced.
    if (!isWritableTarget(m_path, "settings"))
        return false;

    // The lock is a file of its own because the settings file is replaced by a rename at each
    // write. It is declared before the SafeWrite object, so it is released after that one is
    // destroyed, on early returns too.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        return fail(QStringLiteral("lock not taken (error %1)").arg(int(lock.error())));
    // The lock file names this process and host: the user's alone, as the settings are.
    ::chmod(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(), 0600);

    // Must be read after the lock is taken: a map read earlier could miss a key another process
    // has just written, and writing it back would undo that change.
    QVariantMap current = readAll();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            current.insert(it.key(), it.value());
        else
            current.remove(it.key());
    }
    // Removals run last, so a key given in both arguments ends up removed. Removing an absent key
    // changes nothing in the map, yet the file is still rewritten.
    for (const QString& key : removals)
        current.remove(key);

    // Replaced through the writer: a link put at the name is replaced, never written
    // through. Names and addresses: readable by the user alone, an older file's wider
    // mode too. Its errors never quote the path (and so the home folder).
    SafeWrite file(m_path, "settings");
    file.setMode(0600);
    const QByteArray bytes = encode(current);
    // The steps stop at the first that fails, and what was not committed is removed by the
    // writer's destructor. NotRegular returns false without a message from here.
    if (!file.open() || !file.write(bytes) || !file.commit())
        return file.outcome() == SafeWrite::Outcome::NotRegular ? false : fail(file.errorString());
    return true;
}

} // namespace platform
