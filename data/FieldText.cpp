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
