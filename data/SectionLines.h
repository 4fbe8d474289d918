#pragma once
// The lines of a data file after unscrambling, decoded into one buffer and looked at
// in place: a file is read, split and decoded once, without a string per line.
#include <QString>
#include <QStringView>
#include <QByteArray>
#include <cstdio>
#include <optional>
#include <vector>

class SectionLines {
public:
    // Takes this thread's buffers of an earlier read, when it left some; gives its own
    // back when done, so a merge of many small files allocates no big buffer per file.
    SectionLines();
    ~SectionLines();
    SectionLines(const SectionLines&) = delete;
    SectionLines& operator=(const SectionLines&) = delete;

    // Reads the open file whole, unscrambles it and splits it into decoded lines, by the
    // rules of CommonLib::Decrypt. False for a file that is no regular file, empty or
    // cannot be read whole.
    bool read(std::FILE* file);

    qsizetype size() const { return qsizetype(m_buf.spans.size()); }
    QStringView at(qsizetype i) const
    {
        const Span& s = m_buf.spans[std::size_t(i)];
        return QStringView(m_buf.text).mid(s.offset, s.length);
    }

private:
    friend class SectionLinesBuilder;
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    struct Buffers {
        QByteArray scrambled;
        QByteArray plain;
        QString text; // every decoded line, back to back
        std::vector<Span> spans;
    };
    // Buffers no larger than this go back to the thread for its next read.
    static constexpr qsizetype kKeptBytes = qsizetype(1) << 20;
    static std::optional<Buffers>& spare();

    Buffers m_buf;
};
