#pragma once
// Readable failure messages for the texts and lists the window tests compare.
#include <QStringList>

#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[";
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << "]";
}
