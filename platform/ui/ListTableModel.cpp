/*
 * Compares two sort values by the first rule that fits both: integers, numbers, texts, then
 * QVariant's own order.
 */
#include "platform/ui/ListTableModel.h"

namespace platform::ui {

namespace {
bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Booleans count as integers, so false (0) sorts before true (1).
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}
} // namespace

bool rawValueLess(const QVariant& a, const QVariant& b)
{
    if (isIntegral(a) && isIntegral(b)) {
        if (a.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::ULongLong)
            return a.toULongLong() < b.toULongLong();
        return a.toLongLong() < b.toLongLong();
    }
    // Reached when at least one side is floating point: 2 and 2.5 compare as 2.0 < 2.5.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive) < 0;
    // Values without an order give false both ways, so a stable sort keeps their sequence.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace platform::ui
