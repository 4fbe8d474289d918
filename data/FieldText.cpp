/*
 * Replaces, one for one, the characters that could split a record or a path, so a text keeps its
 * length.
 */
#include "data/FieldText.h"

QString cleanField(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return out;
}

QStringList cleanFields(const QStringList& values)
{
    QStringList out;
    out.reserve(values.size());
    for (const QString& v : values)
        out.append(cleanField(v));
    return out;
}

std::optional<QString> safeResultFileName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // Tested after the replacement: "/" has become "_" and passes, while ".." holds nothing to
    // replace and is refused here.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return std::nullopt;
    return safe;
}
