#include "platform/KoreanMacCodec.h"

#include "platform/Log.h"

#include <Poco/MacKoreanEncoding.h>

namespace platform {

namespace {

const Poco::MacKoreanEncoding& codec()
{
    static const Poco::MacKoreanEncoding instance;
    return instance;
}

bool isAsciiControl(uint cp)
{
    return cp < 0x20 || cp == 0x7F;
}

} // namespace

QByteArray encodeKoreanMac(const QString& text, int* replaced)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    const Poco::MacKoreanEncoding& enc = codec();
    QByteArray out;
    out.reserve(nfc.size() * 2);
    int bad = 0;
    unsigned char buf[4];
    for (const uint cp : nfc.toUcs4()) {
        if (isAsciiControl(cp)) {
            out.append(char(cp));
            continue;
        }
        const int n = cp <= 0xFFFF ? enc.convert(int(cp), buf, int(sizeof buf)) : 0;
        if (n <= 0) {
            out.append('?');
            ++bad;
            continue;
        }
        out.append(reinterpret_cast<const char*>(buf), n);
    }
    if (bad > 0)
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("Korean Mac encoding: %1 character(s) not representable, written as \"?\"").arg(bad);
    if (replaced)
        *replaced = bad;
    return out;
}

std::optional<QString> decodeKoreanMac(QByteArrayView bytes)
{
    const Poco::MacKoreanEncoding& enc = codec();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (isAsciiControl(b)) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        const int avail = int(std::min<qsizetype>(n - i, 4));
        const int len = enc.sequenceLength(p + i, avail);
        if (len <= 0 || len > avail)
            return std::nullopt;
        const int cp = enc.queryConvert(p + i, len);
        if (cp < 0)
            return std::nullopt;
        const char32_t c = char32_t(cp);
        out.append(QString::fromUcs4(&c, 1));
        i += len;
    }
    return out;
}

} // namespace platform
