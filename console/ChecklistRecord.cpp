/*
 * Packs checklist records into JSON for drag and drop and unpacks them strictly. A record is an
 * array of [key, value] pairs in the fixed order of keys(), so changing that list changes what is
 * written and what is accepted together. Reading yields all the records or nothing, never a part.
 */
#include "console/ChecklistRecord.h"

#include "data/FieldText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>

namespace checklistdrag {

const QStringList& keys()
{
    static const QStringList k{QStringLiteral("GUBUN"),     QStringLiteral("DB_ID"),     QStringLiteral("COMPANY"),
                               QStringLiteral("PRODUCT"),   QStringLiteral("VERSION"),   QStringLiteral("ORIGINAL_FILE"),
                               QStringLiteral("EXE_FILE"),  QStringLiteral("RAW_PRICE"), QStringLiteral("SW_TYPE"),
                               QStringLiteral("GRP_ID"),    QStringLiteral("GRP_NAME"),  QStringLiteral("GRP_SEQ")};
    return k;
}

QString mimeType()
{
    return QStringLiteral("application/x-scrutor-checklist-entries");
}

QByteArray encode(const ChecklistRecords& records)
{
    QJsonArray entries;
    for (const ChecklistRecord& record : records) {
        // An array of pairs keeps the order of keys(); a QJsonObject would sort them by name.
        QJsonArray pairs;
        for (const QString& key : keys())
            pairs.append(QJsonArray{key, record.value(key)});
        entries.append(pairs);
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

std::optional<ChecklistRecords> decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // An empty array is refused as well, so a returned list holds at least one record.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().isEmpty())
        return std::nullopt;
    ChecklistRecords records;
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray pairs = entry.toArray();
        if (!entry.isArray() || pairs.size() != keys().size())
            return std::nullopt;
        ChecklistRecord record;
        for (qsizetype k = 0; k < keys().size(); ++k) {
            const QJsonArray pair = pairs.at(k).toArray();
            // Key, position and type must all match: ["RAW_PRICE", "5"] passes in the eighth
            // place, while ["RAW_PRICE", 5] rejects the whole data.
            if (!pairs.at(k).isArray() || pair.size() != 2 || pair.at(0).toString() != keys().at(k)
                || !pair.at(1).isString())
                return std::nullopt;
            // encode() writes values as they are, so control characters are removed on the way in.
            record.insert(keys().at(k), cleanField(pair.at(1).toString()));
        }
        records.append(record);
    }
    return records;
}

QMimeData* mimeData(const ChecklistRecords& records)
{
    // Created without a parent; it belongs to the caller until handed on, for example to a QDrag.
    auto* data = new QMimeData;
    data->setData(mimeType(), encode(records));
    return data;
}

std::optional<ChecklistRecords> fromMimeData(const QMimeData* data)
{
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    return decode(data->data(mimeType()));
}

} // namespace checklistdrag
