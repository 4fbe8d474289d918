#pragma once
// The lines of a data file after unscrambling, decoded into one block of text and
// looked at in place: a file is read, split and decoded once, without a string per
// line. The block is handed on to the tables, whose records are these lines.
#include "data/TextChunk.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdio>
#include <vector>

class SectionLines {
public:
    // Takes this thread's block of an earlier read when no table holds it any more, so
    // a merge of many small files allocates no block per file.
    SectionLines();
    ~SectionLines();
    SectionLines(const SectionLines&) = delete;
    SectionLines& operator=(const SectionLines&) = delete;

    // Reads the open file, unscrambles it and splits it into decoded lines, by the rules
    // of CommonLib::Decrypt. The file is read in pieces, so only the decoded text is
    // ever held whole. False for a file that is no regular file, empty or cannot be
    // read whole.
    bool read(std::FILE* file);

    qsizetype size() const { return qsizetype(m_spans.size()); }
    QStringView at(qsizetype i) const
    {
        const Span& s = m_spans[std::size_t(i)];
        return QStringView(m_text->data.get() + s.offset, s.length);
    }
    qsizetype offsetOf(qsizetype i) const { return m_spans[std::size_t(i)].offset; }
    // How many TABs line i holds.
    qsizetype tabsOf(qsizetype i) const { return m_spans[std::size_t(i)].tabs; }
    // The block the lines lie in.
    const TextChunkPtr& text() const { return m_text; }

    // Bytes read and unscrambled at a time; tests make the pieces small to put their
    // ends everywhere (the size is rounded up to a multiple of the key's 16 bytes).
    static constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
    static void setPieceBytes(qsizetype bytes);

private:
    friend class SectionLinesBuilder;
    struct Span {
        qsizetype offset;
        qsizetype length;
        qsizetype tabs;
    };
    // Blocks no larger than this go back to the thread for its next read.
    static constexpr qsizetype kKeptUnits = qsizetype(1) << 20;

    static qsizetype s_pieceBytes;

    TextChunkPtr m_text;
    std::vector<Span> m_spans;
    QByteArray m_scrambled; // one piece as read
    QByteArray m_plain;     // the same unscrambled
};
