#pragma once
// The Korean Mac encoding decoded straight through POCO, one character at a time
// (sequence length, then one query), with the ASCII control bytes passed through as the
// codec does: the oracle of the codec's tests and the old way of the merge benchmark.
#include <Poco/MacKoreanEncoding.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

namespace testsupport {

inline const Poco::MacKoreanEncoding& pocoMacKorean()
{
    static const Poco::MacKoreanEncoding instance;
    return instance;
}

inline bool isAsciiControl(uint cp)
{
    return cp < 0x20 || cp == 0x7F;
}

inline std::optional<QString> pocoDecode(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = int(bytes.size());
    QString out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        if (isAsciiControl(p[i])) {
            out.append(QChar(p[i++]));
            continue;
        }
        const int avail = std::min(n - i, 4);
        const int len = pocoMacKorean().sequenceLength(p + i, avail);
        if (len <= 0 || len > avail)
            return std::nullopt;
        const int cp = pocoMacKorean().queryConvert(p + i, len);
        if (cp < 0)
            return std::nullopt;
        const char32_t c = char32_t(cp);
        out.append(QString::fromUcs4(&c, 1));
        i += len;
    }
    return out;
}

} // namespace testsupport
