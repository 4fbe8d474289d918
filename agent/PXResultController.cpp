#include "agent/PXResultController.h"

#include "data/FieldText.h"
#include "data/Table.h"

#include <QFile>
#include <QHash>

#include <array>
#include <fcntl.h>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

QString dashIfEmpty(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("-") : cleanField(value);
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MTIME, &st) != 0
        || !(st.stx_mask & STATX_MTIME))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.stx_mtime.tv_sec) * 1000 + st.stx_mtime.tv_nsec / 1000000);
}

} // namespace

QSharedDataPointer<PXResultController::Texts> PXResultController::emptyTexts()
{
    // One empty block for every new record: it gets texts of its own on the first change.
    static const QSharedDataPointer<Texts> empty(new Texts);
    return empty;
}

QStringList PXResultController::toHrfRecord() const
{
    QString createDate;
    if (!m_path.isEmpty() && m_createDate && m_createDate->isValid())
        createDate = m_createDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    return {
        QString::number(m_gubunTag), dashIfEmpty(d->dbID), dashIfEmpty(d->company), dashIfEmpty(d->product),
        dashIfEmpty(d->versions), dashIfEmpty(d->originalFile), dashIfEmpty(d->exeFile), dashIfEmpty(d->dispCompany),
        dashIfEmpty(d->dispProduct), dashIfEmpty(d->price), dashIfEmpty(m_path), dashIfEmpty(createDate),
        dashIfEmpty(m_serialNo), dashIfEmpty(d->swType), dashIfEmpty(d->grpID), dashIfEmpty(d->grpName),
        dashIfEmpty(d->grpSeq), dashIfEmpty(d->etc), dashIfEmpty(d->installDate), QStringLiteral("-"),
        dashIfEmpty(d->web), dashIfEmpty(d->lic),
    };
}

std::optional<QDateTime> PXResultController::createDateOf(const QString& text)
{
    const QDate created = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!created.isValid())
        return std::nullopt;
    return QDateTime(created, QTime(0, 0));
}

PXResultController PXResultController::fromHrfRecord(const QStringList& values)
{
    // The many "-" of a result file share one text instead of one each.
    static const QString kDash = QStringLiteral("-");
    QStringList shared = values;
    for (QString& v : shared)
        if (v == kDash)
            v = kDash;
    return fromValues(shared, createDateOf);
}

PXResultController PXResultController::fromValues(const QStringList& values,
                                                  const std::function<std::optional<QDateTime>(const QString&)>& createdOn)
{
    const auto at = [&values](HrfColumn column) { return values.value(column); };
    PXResultController r;
    Texts& t = *r.d; // detached: this record's own texts
    r.m_gubunTag = integerValue(at(GUBUN));
    t.dbID = at(DB_ID);
    t.company = at(COMPANY);
    t.product = at(PRODUCT);
    t.versions = at(VERSION);
    r.m_createDate = createdOn(at(CREATE_DATE));
    t.originalFile = at(ORIGINAL_FILE);
    t.exeFile = at(EXE_FILE);
    r.m_lastUesdDate = modificationDate(at(PATH));
    t.dispCompany = at(DISP_COMPANY);
    t.dispProduct = at(DISP_PRODUCT);
    t.price = at(PRICE);
    r.m_path = at(PATH);
    r.m_serialNo = at(SERIAL_NO);
    t.swType = at(SW_TYPE);
    t.grpID = at(GRP_ID);
    t.grpName = at(GRP_NAME);
    t.grpSeq = at(GRP_SEQ);
    t.etc = at(ETC);
    t.web = at(WEB);
    t.lic = at(LIC);
    return r;
}

namespace {

// How many distinct texts a column's pool (and the date cache) keeps at most.
constexpr std::size_t kPoolTexts = 8192;

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView v) const { return qHash(v); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// The texts of one column met so far. A value that repeats down a column (a vendor,
// a version, a date, "-") becomes one shared string instead of one per record: a
// large file's records would otherwise cost several times the file. A column of
// unique values (serial numbers) stops adding once the pool is full, so the pools
// stay small whatever the file.
class ColumnPool {
public:
    QString take(QStringView value)
    {
        if (value.isNull())
            return QString();
        if (const auto it = m_texts.find(value); it != m_texts.end())
            return *it;
        QString text = value.toString();
        if (m_texts.size() < kPoolTexts)
            m_texts.insert(text);
        return text;
    }

private:
    std::unordered_set<QString, ViewHash, ViewEqual> m_texts;
};

// How many distinct product text blocks opening a file shares at most.
constexpr std::size_t kSharedTexts = 65536;

} // namespace

// Pooled texts are one string per distinct value, so equal blocks have equal string
// addresses; the addresses stay valid while the block that holds them is kept.
struct PXResultController::TextsKey {
    std::array<const QChar*, 18> data{};
    quint32 nulls = 0;
    explicit TextsKey(const Texts& t)
    {
        const QString* fields[] = {&t.dbID,  &t.company, &t.product, &t.versions,    &t.originalFile, &t.exeFile,
                                   &t.dispCompany, &t.dispProduct, &t.price, &t.swType, &t.grpID, &t.grpName,
                                   &t.grpSeq, &t.etc, &t.installDate, &t.lic, &t.web, &t.grade};
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = fields[i]->constData();
            nulls |= quint32(fields[i]->isNull()) << i;
        }
    }
    bool operator==(const TextsKey&) const = default;
    struct Hash {
        std::size_t operator()(const TextsKey& k) const
        {
            return qHashRange(k.data.begin(), k.data.end(), k.nulls);
        }
    };
};

QList<PXResultController> PXResultController::takeHrfRecords(TableMulti& rows, const std::atomic<bool>* stop)
{
    QList<PXResultController> records;
    const int32_t count = int32_t(rows.size());
    records.reserve(count);
    std::vector<ColumnPool> pools(HrfColumnCount);
    // Dates repeat too: each distinct text is parsed (and put in local time) once.
    QHash<QString, std::optional<QDateTime>> dates;
    const auto createdOn = [&dates](const QString& text) {
        if (const auto it = dates.constFind(text); it != dates.constEnd())
            return *it;
        const std::optional<QDateTime> date = createDateOf(text);
        if (std::size_t(dates.size()) < kPoolTexts)
            dates.insert(text, date);
        return date;
    };
    std::unordered_map<TextsKey, QSharedDataPointer<Texts>, TextsKey::Hash> blocks;
    RecordValues views;
    QStringList values(HrfColumnCount);
    for (int32_t r = 0; r < count; ++r) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        rows.values(r, views);
        // Only the columns a record keeps; a shorter row leaves the rest null.
        values.resize(std::min<qsizetype>(views.size(), HrfColumnCount));
        for (qsizetype c = 0; c < values.size(); ++c)
            values[c] = pools[std::size_t(c)].take(views.at(c));
        PXResultController record = fromValues(values, createdOn);
        // Rows of one product keep one block of texts between them.
        const TextsKey key(*std::as_const(record).d);
        if (const auto it = blocks.find(key); it != blocks.end())
            record.d = it->second;
        else if (blocks.size() < kSharedTexts)
            blocks.emplace(key, record.d);
        records.append(std::move(record));
    }
    rows.removeAll();
    return records;
}

qint64 PXResultController::integerValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate towards the sign so that the lowest value is reachable.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        if (negative) {
            if (value < (lowest + digit) / 10)
                return lowest;
            value = value * 10 - digit;
        } else {
            if (value > (highest - digit) / 10)
                return highest;
            value = value * 10 + digit;
        }
    }
    return value;
}
