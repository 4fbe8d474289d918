#pragma once
// Finding names while they are typed: Hangul names by their initial consonants (ㅇㄷㄱ
// finds 인디고) and by unfinished syllables (포돚 finds 포도주), every other name by its
// text. Each name's keys are computed once, when the list is loaded; each keystroke then
// only compares.
//
// Texts are compared in their composed form (NFC), so canonically equivalent
// sequences (a precomposed and a decomposed syllable) count as equal.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace hangulsearch {

// The three jamo tables, Hangul compatibility jamo in the order of Unicode's syllable
// composition: 19 initials, 21 medials, 28 finals (the first final is empty: none).
const std::array<QStringView, 19>& initialTable();
const std::array<QStringView, 21>& medialTable();
const std::array<QStringView, 28>& finalTable();

// Each Hangul syllable replaced by its initial consonant; every other unit unchanged.
QString initials(QStringView text);
// Each Hangul syllable as its initial, medial and final jamo; every other unit dropped
// (밭 -> ㅂㅏㅌ, 바트 -> ㅂㅏㅌㅡ, "xyz포" -> ㅍㅗ).
QString linearJamo(QStringView text);
// The initials of `text` in lower case contain `pattern` in lower case.
bool containsChoseong(QStringView text, QStringView pattern);

// One name of a suggestion list with its search keys.
struct Name {
    QString text;     // as shown and handed back
    QString composed; // NFC of the text
    QString initials; // initials of the composed text, lower case
    QString jamo;     // linear jamo of the composed text
};
Name makeName(const QString& text);

// What was typed, prepared once per keystroke.
struct Typed {
    QString composed; // NFC, as typed
    QString lower;    // NFC, lower case
    QString jamo;     // linear jamo of the lower-cased text; empty when it holds no syllable
};
Typed makeTyped(const QString& text);

// The name matches when, in this order: its initials contain the typed text (both in
// lower case); or the typed text holds a syllable and the name's linear jamo contain
// the typed text's; or the typed text holds none and the name contains it exactly.
bool matches(const Name& name, const Typed& typed);

// The names of `source`, in source order, that match `text`.
QStringList suggestions(const QList<Name>& source, const QString& text);

} // namespace hangulsearch
