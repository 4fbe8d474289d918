#pragma once
// Checklist entries as the forms receive them from the checklist viewer (dragged or
// copied) or build them from typed text: text values by key. A dragged entry carries
// the twelve keys of `checklistdrag::keys()`; a typed one may carry EXE_FILE and PATH
// as well.
//
// The drag never leaves the console: the entries travel under one private type as a
// JSON array of entries, each an array of [key, value] pairs in key order. A drop whose
// data is anything else is refused.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

using ChecklistRecord = QHash<QString, QString>;
using ChecklistRecords = QList<ChecklistRecord>;

namespace checklistdrag {

// "GUBUN", "DB_ID", "COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE",
// "RAW_PRICE", "SW_TYPE", "GRP_ID", "GRP_NAME", "GRP_SEQ", in this order.
const QStringList& keys();
// The drag type of checklist entries.
QString mimeType();

// The twelve values of each entry (a missing key travels as the empty text).
QByteArray encode(const ChecklistRecords& records);
// Entries with exactly the twelve keys in order, each value passed through the field
// cleaner; nothing for any other data (not JSON, an entry with a key missing, extra or
// out of order, a value that is not text, no entries at all).
std::optional<ChecklistRecords> decode(const QByteArray& data);

// A new mime data object holding `records` under the drag type.
QMimeData* mimeData(const ChecklistRecords& records);
// The entries of `data`; nothing when it holds no valid entries under the drag type.
std::optional<ChecklistRecords> fromMimeData(const QMimeData* data);

} // namespace checklistdrag
