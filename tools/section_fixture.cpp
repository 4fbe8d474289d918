// Developer tool: turns readable section text into a scrambled data file and back,
// with the scrambler key this build was configured with.
//
//   section_fixture scramble [--crlf] < text.txt > file.dat
//   section_fixture unscramble < file.dat > text.txt
//
// Text is UTF-8 on both sides; the file holds Korean Mac bytes, scrambled.
// --crlf turns every bare LF of the text into CR LF, the line end the system writes.
#include "support/SectionFixture.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fputs("usage: section_fixture scramble [--crlf] < text > file\n"
               "       section_fixture unscramble < file > text\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const bool scramble = std::strcmp(argv[1], "scramble") == 0;
    const bool unscramble = std::strcmp(argv[1], "unscramble") == 0;
    bool crlf = false;
    for (int i = 2; i < argc; ++i) {
        if (scramble && std::strcmp(argv[i], "--crlf") == 0)
            crlf = true;
        else
            return usage();
    }
    if (!scramble && !unscramble)
        return usage();

    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const QByteArray input = in.readAll();
    QByteArray output;
    if (scramble) {
        QString text = QString::fromUtf8(input);
        if (crlf)
            text = fixture::withCrLf(text);
        output = fixture::scrambleText(text);
    } else {
        const std::optional<QString> text = fixture::unscrambleText(input);
        if (!text) {
            std::fputs("section_fixture: not Korean Mac text after unscrambling (wrong key?)\n", stderr);
            return 1;
        }
        output = text->toUtf8();
    }
    return out.write(output) == output.size() ? 0 : 1;
}
