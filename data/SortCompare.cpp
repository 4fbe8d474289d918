/*
 * Orders two texts in one pass, treating runs of digits as whole numbers and everything else as
 * single code units. Both public functions share the same walk and differ only in the folding they
 * pass to it. The result is a weak ordering: "a01" and "a1" are equivalent without being the same
 * text.
 */
#include "data/SortCompare.h"

#include <QChar>

namespace {

inline bool isDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

inline char16_t fold(char16_t c) noexcept
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    // Half of a surrogate pair has no case of its own, so it is compared as it stands.
    if (QChar::isSurrogate(c))
        return c;
    const char32_t f = QChar::toCaseFolded(char32_t(c));
    return f <= 0xFFFF ? char16_t(f) : c;
}

template <typename Fold>
std::weak_ordering compareWithDigitRuns(QStringView a, QStringView b, Fold foldChar) noexcept
{
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < na && j < nb) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[j].unicode();
        if (isDigit(ca) && isDigit(cb)) {
            // Compare the two digit runs as numbers of any length: drop leading
            // zeros, then the longer run is the larger, else the first differing digit.
            qsizetype ea = i;
            while (ea < na && isDigit(a[ea].unicode()))
                ++ea;
            qsizetype eb = j;
            while (eb < nb && isDigit(b[eb].unicode()))
                ++eb;
            qsizetype sa = i;
            while (sa < ea && a[sa] == u'0')
                ++sa;
            qsizetype sb = j;
            while (sb < eb && b[sb] == u'0')
                ++sb;
            // Only significant digits count: "007" and "7" both leave one, while "0" and "00"
            // leave none and so tie.
            const qsizetype la = ea - sa;
            const qsizetype lb = eb - sb;
            if (la != lb)
                return la < lb ? std::weak_ordering::less : std::weak_ordering::greater;
            for (qsizetype k = 0; k < la; ++k) {
                const char16_t da = a[sa + k].unicode();
                const char16_t db = b[sb + k].unicode();
                if (da != db)
                    return da < db ? std::weak_ordering::less : std::weak_ordering::greater;
            }
            // Each side skips its own run, since leading zeros can make the two differ in length.
            i = ea;
            j = eb;
            continue;
        }
        const char16_t fa = foldChar(ca);
        const char16_t fb = foldChar(cb);
        if (fa != fb)
            return fa < fb ? std::weak_ordering::less : std::weak_ordering::greater;
        ++i;
        ++j;
    }
    // All compared parts were equal, so the text with something left is the greater: "a1" after
    // "a".
    if (i < na)
        return std::weak_ordering::greater;
    if (j < nb)
        return std::weak_ordering::less;
    return std::weak_ordering::equivalent;
}

} // namespace

std::weak_ordering compareSortValues(QStringView a, QStringView b) noexcept
{
    return compareWithDigitRuns(a, b, fold);
}

std::weak_ordering compareNumericText(QStringView a, QStringView b) noexcept
{
    return compareWithDigitRuns(a, b, [](char16_t c) noexcept { return c; });
}
