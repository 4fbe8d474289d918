#pragma once
// Building the text of a data file line by line and handing it on in pieces that end
// at line ends, so a file is encoded and scrambled piece by piece and its text is
// never held whole.
#include "data/Table.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

class SectionText {
public:
    // Receives each piece; the text is only valid during the call.
    using Sink = std::function<void(const QString& piece)>;

    // Text units gathered before a piece is handed on (the last line of a piece may
    // make it longer).
    static constexpr qsizetype kPieceUnits = qsizetype(1) << 17;

    explicit SectionText(Sink sink, qsizetype pieceUnits = kPieceUnits);

    // One line as it stands, then CR LF.
    void line(QStringView text);
    // The start or end tag line of a section.
    void startTag(const QString& tag);
    void endTag(const QString& tag);
    // One record line: the values joined by TAB, then CR LF. A TAB, NUL, CR or LF inside
    // a value that reached the table without the field cleaner would shift or split the
    // record when it is read back, so each is written as a space and counted.
    void record(const QStringList& values);
    void record(const TableMulti& table, qsizetype row);
    // A section: its start tag, its records (a one-record table's only when it holds a
    // value), its end tag.
    void section(const Table& table);
    // Hands on what is left.
    void finish();

    // How many TAB, NUL, CR or LF characters inside values were written as spaces.
    qsizetype replaced() const { return m_replaced; }

private:
    void endLine();
    // Replaces the breaking characters from `from` on (TAB too when `tabs`).
    void cleanFrom(qsizetype from, bool tabs);

    Sink m_sink;
    qsizetype m_pieceUnits;
    QString m_buffer;
    qsizetype m_replaced = 0;
};

namespace scrambler {

// Scrambles a stretch of the plain bytes that starts at `offset` of the whole text:
// byte i is XORed with key byte (offset + i) mod 16, then the stretch is reversed.
// Written at file offset (total - offset - size) it is that part of the scrambled file.
void scramblePiece(unsigned char* bytes, std::size_t size, std::uint64_t offset);

} // namespace scrambler
