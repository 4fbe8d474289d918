#include "console/HangulSearch.h"

#include <QStringMatcher>

namespace hangulsearch {

namespace {

constexpr char16_t kFirstSyllable = 0xAC00;
constexpr int kSyllables = 11172; // 19 x 21 x 28
constexpr int kPerInitial = 588;  // 21 x 28
constexpr int kFinals = 28;

// The unit's offset in the syllable block, or -1 for any other unit.
inline int syllableIndex(QChar unit)
{
    const char16_t k = char16_t(unit.unicode() - kFirstSyllable); // modulo 65536
    return k < kSyllables ? int(k) : -1;
}

} // namespace

const std::array<QStringView, 19>& initialTable()
{
    static const std::array<QStringView, 19> table{u"ㄱ", u"ㄲ", u"ㄴ", u"ㄷ", u"ㄸ", u"ㄹ", u"ㅁ", u"ㅂ", u"ㅃ", u"ㅅ",
                                                   u"ㅆ", u"ㅇ", u"ㅈ", u"ㅉ", u"ㅊ", u"ㅋ", u"ㅌ", u"ㅍ", u"ㅎ"};
    return table;
}

const std::array<QStringView, 21>& medialTable()
{
    static const std::array<QStringView, 21> table{u"ㅏ", u"ㅐ", u"ㅑ", u"ㅒ", u"ㅓ", u"ㅔ", u"ㅕ",
                                                   u"ㅖ", u"ㅗ", u"ㅘ", u"ㅙ", u"ㅚ", u"ㅛ", u"ㅜ",
                                                   u"ㅝ", u"ㅞ", u"ㅟ", u"ㅠ", u"ㅡ", u"ㅢ", u"ㅣ"};
    return table;
}

const std::array<QStringView, 28>& finalTable()
{
    static const std::array<QStringView, 28> table{u"",   u"ㄱ", u"ㄲ", u"ㄳ", u"ㄴ", u"ㄵ", u"ㄶ", u"ㄷ", u"ㄹ", u"ㄺ",
                                                   u"ㄻ", u"ㄼ", u"ㄽ", u"ㄾ", u"ㄿ", u"ㅀ", u"ㅁ", u"ㅂ", u"ㅄ", u"ㅅ",
                                                   u"ㅆ", u"ㅇ", u"ㅈ", u"ㅊ", u"ㅋ", u"ㅌ", u"ㅍ", u"ㅎ"};
    return table;
}

QString initials(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar unit : text) {
        const int k = syllableIndex(unit);
        if (k < 0)
            out += unit;
        else
            out += initialTable()[size_t(k / kPerInitial)];
    }
    return out;
}

QString linearJamo(QStringView text)
{
    QString out;
    for (QChar unit : text) {
        const int k = syllableIndex(unit);
        if (k < 0)
            continue;
        out += initialTable()[size_t(k / kPerInitial)];
        out += medialTable()[size_t(k % kPerInitial / kFinals)];
        out += finalTable()[size_t(k % kFinals)];
    }
    return out;
}

bool containsChoseong(QStringView text, QStringView pattern)
{
    return initials(text).toLower().contains(pattern.toString().toLower());
}

Name makeName(const QString& text)
{
    Name n;
    n.text = text;
    n.composed = text.normalized(QString::NormalizationForm_C);
    n.initials = initials(n.composed).toLower();
    n.jamo = linearJamo(n.composed.toLower());
    return n;
}

Typed makeTyped(const QString& text)
{
    Typed t;
    t.composed = text.normalized(QString::NormalizationForm_C);
    t.lower = t.composed.toLower();
    t.jamo = linearJamo(t.lower);
    return t;
}

bool matches(const Name& name, const Typed& typed)
{
    if (name.initials.contains(typed.lower))
        return true;
    if (!typed.jamo.isEmpty())
        return name.jamo.contains(typed.jamo);
    return name.composed.contains(typed.composed);
}

QStringList suggestions(const QList<Name>& source, const QString& text)
{
    // One scan per name, with the answer of `matches`: a typed text without a syllable
    // can only be found by the first test (a name that holds it exactly holds it in its
    // initials too, which keep every unit but the syllables, and lower-casing maps unit
    // by unit), and one with a syllable only by the second (initials hold no syllable).
    const Typed typed = makeTyped(text);
    const bool bySyllables = !typed.jamo.isEmpty();
    const QStringMatcher matcher(bySyllables ? typed.jamo : typed.lower, Qt::CaseSensitive);
    QStringList out;
    for (const Name& name : source) {
        if (matcher.indexIn(bySyllables ? name.jamo : name.initials) >= 0)
            out.append(name.text);
    }
    return out;
}

} // namespace hangulsearch
