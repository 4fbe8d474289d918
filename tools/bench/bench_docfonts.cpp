// Reading the fonts of a corpus of PDF and HWP documents through the font API, against
// pdffonts (poppler-utils) over the same PDFs, run in the same process as child programs.
// Goals: the PDF scan at least 5x faster than pdffonts; HWP reading above 50 MB/s of
// document. The corpus is generated at run time in a temporary folder:
//   - PDFs of 100 KB to 5 MB: pages with compressed contents, subset-tagged TrueType fonts
//     with descriptors and embedded font programs, and image streams;
//   - HWP documents: the two real documents of the shared fixtures (when present) and
//     generated compressed ones with many paragraphs.
#include "CfbBuilder.h"
#include "PdfBuilder.h"

#include "docfonts/FontApi.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

// Builds every document first, keeps each one both on disk and in memory with the font names it
// should yield, then times the readers over that fixed set. makePdf and makeHwp draw from one
// random generator in sequence, so adding or reordering a draw changes all later documents. The
// PDF names recorded during generation are the reference for both the font API and pdffonts,
// compared in the first round. Each measurement gives one total per round, and the report uses the
// medians. The exit status depends on reading and on names agreeing, not on the speed goals.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPdfCount = 40;
constexpr int kHwpGenerated = 12;
constexpr int kRounds = 5;

// No name holds a space or a plus sign, which pdffontsNames relies on when it cuts a name out of a
// line.
const char* const kFontNames[] = {
    "Arial-BoldMT", "TimesNewRomanPSMT", "NanumGothic", "NanumMyeongjo-Bold", "MalgunGothic",
    "Calibri-Light", "Georgia-Italic", "Batang", "Dotum", "Gulim", "HYHeadLine-Medium",
    "Verdana", "Courier-New", "SourceHanSansKR-Regular", "NotoSerifCJKkr-Medium", "Tahoma-Bold",
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string randomBytes(std::mt19937& rng, size_t n)
{
    std::string s(n, '\0');
    // Each draw gives four bytes; the last copy is cut to what is left, so n = 10 copies 4, 4 and
    // 2.
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t v = rng();
        std::memcpy(s.data() + i, &v, std::min<size_t>(4, n - i));
    }
    return s;
}

std::string deflate(const std::string& in)
{
    // compressBound gives the worst-case size, so the output buffer is large enough; compress2
    // then sets n to the bytes really written and the string is cut to that.
    uLongf n = compressBound(uLong(in.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), 6);
    out.resize(n);
    return out;
}

std::string words(std::mt19937& rng, size_t n)
{
    static const char* const vocabulary[] = {"font", "audit", "license", "report", "document", "the", "of",
                                             "installed", "software", "count", "page", "section", "and", "value"};
    std::string s;
    // Stops after the first word that reaches n, so the result can run a little past it. Only
    // letters and spaces come out, so the text can stand in a PDF string without escaping
    // parentheses.
    while (s.size() < n) {
        s += vocabulary[rng() % std::size(vocabulary)];
        s += ' ';
    }
    return s;
}

// One PDF of about `target` bytes with `fonts` subset-tagged fonts; answers the font names
// without their tags.
std::string makePdf(std::mt19937& rng, size_t target, int fonts, std::set<std::string>& names)
{
    std::vector<std::string> objects;   // object n is objects[n - 1]
    // Answers the new object's number, counted from 1, which other objects use to refer to it.
    auto add = [&](std::string body) {
        objects.push_back(std::move(body));
        return int(objects.size());
    };
    // /Length counts the data alone, without the line breaks that separate it from the stream
    // keywords.
    auto stream = [](const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    // The catalog and page tree take numbers 1 and 2 now, because pages name "2 0 R" as their
    // parent before the list of pages is known.
    add("");   // catalog, filled in below
    add("");   // page tree
    std::vector<int> fontIds;
    for (int f = 0; f < fonts; ++f) {
        // Six capital letters and a plus sign are the PDF form of a subset tag; the readers'
        // results are compared without it.
        std::string tag;
        for (int k = 0; k < 6; ++k)
            tag += char('A' + rng() % 26);
        // Two fonts of one document may draw the same name; the set then holds it once, as do the
        // sets built from the readers' results.
        const std::string name = kFontNames[(f * 7 + rng()) % std::size(kFontNames)];
        names.insert(name);
        const std::string program = randomBytes(rng, 20000 + rng() % 60000);
        const int file = add(stream("/Length1 " + std::to_string(program.size()), program));
        const int desc = add("<<\n/Type /FontDescriptor\n/FontName /" + tag + "+" + name
                             + "\n/Flags 32\n/FontBBox [-558 -307 2000 1026]\n/ItalicAngle 0\n/Ascent 891\n"
                               "/Descent -216\n/CapHeight 716\n/StemV 80\n/FontFile2 "
                             + std::to_string(file) + " 0 R\n>>");
        // One width for each code from FirstChar 32 to LastChar 126, so 95 of them.
        std::string widths;
        for (int w = 0; w < 95; ++w)
            widths += std::to_string(250 + rng() % 500) + " ";
        fontIds.push_back(add("<<\n/Type /Font\n/Subtype /TrueType\n/BaseFont /" + tag + "+" + name
                              + "\n/FirstChar 32\n/LastChar 126\n/Widths [" + widths + "]\n/FontDescriptor "
                              + std::to_string(desc) + " 0 R\n/Encoding /WinAnsiEncoding\n>>"));
    }
    // Pages until the target size: compressed text and an image each.
    std::vector<int> pages;
    size_t size = 0;
    for (const std::string& o : objects)
        size += o.size();
    // Two conditions keep pages coming: the size target, and at least as many pages as fonts. Page
    // p uses fonts p, p + 1 and p + 2, wrapping round, so with 5 fonts page 4 uses 4, 0 and 1.
    // Even when the font programs alone exceed the target, each font is therefore used by some
    // page and can be found by a reader that goes through the pages.
    for (int p = 0; size < target || p < fonts; ++p) {
        std::string resources = "/Font <<";
        for (int k = 0; k < 3; ++k)
            resources += " /F" + std::to_string(k + 1) + " " + std::to_string(fontIds[(p + k) % fonts]) + " 0 R";
        std::string text;
        // Sixty lines go down from 780 in steps of 12 to 72, inside the page height of 842, and
        // take the page's three fonts in turn.
        for (int line = 0; line < 60; ++line)
            text += "BT /F" + std::to_string(1 + line % 3) + " 10 Tf 56 " + std::to_string(780 - 12 * line) + " Td ("
                + words(rng, 90) + ") Tj ET\n";
        const int contents = add(stream("/Filter /FlateDecode", deflate(text)));
        const int image = add(stream("/Type /XObject /Subtype /Image /Width 320 /Height 240 /ColorSpace /DeviceRGB "
                                     "/BitsPerComponent 8 /Filter /DCTDecode",
                                     randomBytes(rng, 30000 + rng() % 90000)));
        // The first closing bracket pair ends the /Font dictionary opened in resources; the last
        // one before /Contents ends /Resources.
        pages.push_back(add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << " + resources
                            + " >> /XObject << /Im1 " + std::to_string(image) + " 0 R >> >> /Contents "
                            + std::to_string(contents) + " 0 R >>"));
        // Object numbers start at 1 and the vector at 0, hence the subtraction.
        size += objects[contents - 1].size() + objects[image - 1].size() + objects[pages.back() - 1].size();
    }
    // The two reserved places are filled once all page numbers are known.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int p : pages)
        kids += std::to_string(p) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

    return pdftest::buildPdf({.header = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n", .objects = objects});
}

// A compressed HWP document: faces and char shapes in DocInfo, `paragraphs` paragraphs of
// Korean and Latin text in Section0.
cfbtest::Bytes makeHwp(std::mt19937& rng, int paragraphs)
{
    using namespace cfbtest;
    HwpSpec spec;
    spec.compressed = true;
    const char16_t* faces[] = {u"바탕", u"돋움", u"굴림", u"맑은 고딕", u"함초롬바탕", u"함초롬돋움", u"Arial", u"HY헤드라인M"};
    spec.docInfo = record(17, Bytes(72, 0));
    // The eight faces are repeated for each of seven groups, 56 records in all, so a face index
    // below eight fits in every group.
    for (int group = 0; group < 7; ++group)
        for (const char16_t* f : faces)
            spec.docInfo = spec.docInfo + record(19, faceName(f));
    // Forty shapes are written; the paragraphs below draw shape numbers below 40, so the two
    // figures must change together.
    for (int s = 0; s < 40; ++s)
        spec.docInfo = spec.docInfo + record(21, charShape(uint16_t(rng() % std::size(faces)), 8));
    Bytes section;
    section.reserve(size_t(paragraphs) * 600);
    for (int p = 0; p < paragraphs; ++p) {
        std::u16string text;
        const size_t length = 40 + rng() % 400;
        // About one step in five adds a Latin word, the others one Hangul syllable. Length is a
        // minimum, since the last step may add several characters.
        while (text.size() < length) {
            if (rng() % 5 == 0)
                text += u"Scrutor ";
            else
                text += char16_t(0xAC00 + rng() % 2000);
            if (rng() % 4 == 0)
                text += u' ';
        }
        // The count is in UTF-16 units, the same measure that gives the text record two bytes per
        // unit.
        Bytes header(22, 0);
        put32(header, 0, uint32_t(text.size()));
        Bytes units(text.size() * 2);
        std::memcpy(units.data(), text.data(), units.size());
        // One to four changes of shape, at positions 0, 10, 20 and 30 at most. The text has at
        // least 40 units, so each position lies inside it.
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t k = 0, n = 1 + rng() % 4; k < n; ++k)
            pairs.push_back({k * 10, uint32_t(rng() % 40)});
        // The last record grows by 36 bytes for every 45 units of text: 100 units give 1 + 2 = 3
        // entries, 108 bytes.
        section = section + record(66, header) + record(67, units, 1) + record(68, paraCharShape(pairs), 1)
            + record(69, Bytes(36 * (1 + text.size() / 45), 0), 1);
    }
    spec.section0 = section;
    return buildHwp(spec);
}

struct Doc {
    fs::path path;
    std::vector<char> bytes;
    std::set<std::string> names;   // expected, for the PDFs
};

// A file that can't be opened gives an empty vector; a short read leaves only the bytes that
// arrived.
std::vector<char> readFile(const fs::path& p)
{
    std::vector<char> bytes;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        std::error_code ec;
        bytes.resize(size_t(fs::file_size(p, ec)));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

// Runs a program without a shell and answers its standard output (empty on failure).
bool runProgram(const char* program, const std::string& arg, std::string& output)
{
    // True needs a normal exit with status 0; the output collected so far stays in `output` even
    // when the program itself fails.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The program's error messages are dropped so that they don't mix with the printed figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The argument array takes pointers to writable characters, so both strings are copied.
    std::string a0 = program, a1 = arg;
    char* argv[] = {a0.data(), a1.data(), nullptr};
    pid_t pid;
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own writing end must be closed before reading: while it is open, read would
    // wait for more data and never report the end.
    close(fds[1]);
    output.clear();
    // The output is drained before waitpid. In the other order, a child with more output than the
    // pipe holds would block on writing while the parent waits for it.
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            output.append(buf, size_t(n));
    }
    close(fds[0]);
    // No child was started, so there is none to wait for.
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Names in pdffonts's first column, without their subset tags.
std::set<std::string> pdffontsNames(const std::string& out)
{
    std::set<std::string> names;
    size_t pos = 0;
    for (int line = 0; pos < out.size(); ++line) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        // The first two lines are the column titles and the dashes under them. From
        // "ABCDEF+Arial-BoldMT  TrueType" the name kept is "Arial-BoldMT".
        if (line >= 2) {
            const std::string name = out.substr(pos, out.find(' ', pos) - pos);
            const size_t plus = name.find('+');
            if (!name.empty())
                names.insert(plus == std::string::npos ? name : name.substr(plus + 1));
        }
        pos = end + 1;
    }
    return names;
}

// Sorts its own copy and needs at least one value; with five rounds it answers the third smallest,
// so one slow round doesn't set the figure.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double megabytes(size_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main()
{
    // mkdtemp writes the chosen name over the X characters, so this must be an array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bench_docfonts_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    // The fixed seed makes the generated documents repeat from run to run, so figures can be
    // compared.
    std::mt19937 rng(20240517);

    // ---- corpus ----
    std::vector<Doc> pdfs, hwps;
    size_t pdfBytes = 0, hwpBytes = 0;
    for (int i = 0; i < kPdfCount; ++i) {
        // Sizes spread from 100 KB to 5 MB, more small ones than large ones.
        const double t = double(i) / (kPdfCount - 1);
        // The square crowds the targets towards the small end: i = 0 gives 100,000 bytes, i = 20
        // about 1.39 million and i = 39 gives 5 million.
        const size_t target = size_t(100e3 + t * t * 4.9e6);
        Doc d;
        d.path = dir / ("doc" + std::to_string(i) + ".pdf");
        const std::string pdf = makePdf(rng, target, 3 + i % 10, d.names);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(d.path, std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
        d.bytes.assign(pdf.begin(), pdf.end());
        pdfBytes += pdf.size();
        pdfs.push_back(std::move(d));
    }
    const fs::path fixtures = fs::path(SCRUTOR_SOURCE_DIR) / "tests" / "fixtures" / "hwp";
    int realHwp = 0;
    for (const char* name : {"basicsReport.hwp", "noori.hwp"}) {
        if (!fs::exists(fixtures / name))
            continue;
        Doc d;
        d.path = fixtures / name;
        d.bytes = readFile(d.path);
        hwpBytes += d.bytes.size();
        hwps.push_back(std::move(d));
        // The real documents go into hwps before the generated ones, so an index below realHwp
        // marks a real one. The timing and the byte count below rely on that order.
        ++realHwp;
    }
    for (int i = 0; i < kHwpGenerated; ++i) {
        // Grows with the square of i, from 200 paragraphs to 7,460 for the twelfth document.
        const cfbtest::Bytes hwp = makeHwp(rng, 200 + i * i * 60);
        Doc d;
        d.path = dir / ("doc" + std::to_string(i) + ".hwp");
        std::ofstream(d.path, std::ios::binary).write(reinterpret_cast<const char*>(hwp.data()), std::streamsize(hwp.size()));
        d.bytes.assign(hwp.begin(), hwp.end());
        hwpBytes += hwp.size();
        hwps.push_back(std::move(d));
    }
    std::printf("corpus in %s\n", dir.c_str());
    std::printf("  %zu PDFs, %.1f MB (100 KB to 5 MB each)\n", pdfs.size(), megabytes(pdfBytes));
    std::printf("  %zu HWP documents, %.1f MB (%d real, %d generated, compressed)\n", hwps.size(), megabytes(hwpBytes),
                realHwp, kHwpGenerated);

    // ---- PDF: the font API over documents in memory, and with reading each file ----
    bool namesAgree = true;
    std::vector<double> pdfMem, pdfFile, hwpMem, hwpRealMem;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (Doc& d : pdfs) {
            // A new FontApi and result for each document, so their set-up is part of the measured
            // time and no names carry over from the document before.
            nsHWP::FontApi api;
            nsHWP::FontResult out;
            api.m_fnReadPdf(d.bytes.data(), unsigned(d.bytes.size()), out);
            // The comparison falls inside the first round's timing; taking the median limits its
            // effect on the figure.
            if (round == 0) {
                std::set<std::string> got;
                for (unsigned i = 0; i < out.SIZE(); ++i)
                    got.insert(out.PDF(i));
                // The sets must be equal, so an extra name counts as a difference just like a
                // missing one.
                namesAgree = namesAgree && got == d.names;
            }
        }
        pdfMem.push_back(seconds(Clock::now() - t0));

        t0 = Clock::now();
        for (const Doc& d : pdfs) {
            std::vector<char> bytes = readFile(d.path);
            nsHWP::FontApi api;
            nsHWP::FontResult out;
            api.m_fnReadPdf(bytes.data(), unsigned(bytes.size()), out);
        }
        pdfFile.push_back(seconds(Clock::now() - t0));

        t0 = Clock::now();
        // Adds up the time of the real documents alone, while t0 covers the whole set.
        Clock::duration real{};
        for (size_t i = 0; i < hwps.size(); ++i) {
            Doc& d = hwps[i];
            const auto start = Clock::now();
            nsHWP::FontApi api;
            nsHWP::FontResult out;
            // Reading without finding a font counts as failure too, since a reader that gave up
            // early would otherwise look fast.
            if (!api.m_fnReadHwp(d.bytes.data(), unsigned(d.bytes.size()), out) || out.SIZE() == 0) {
                std::printf("HWP document not read: %s\n", d.path.c_str());
                return 1;
            }
            if (i < size_t(realHwp))
                real += Clock::now() - start;
        }
        hwpMem.push_back(seconds(Clock::now() - t0));
        hwpRealMem.push_back(seconds(real));
    }

    // ---- baseline: pdffonts over the same files ----
    std::vector<double> baseline;
    bool baselineAgrees = true;
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = Clock::now();
        // One process per document, so the baseline time includes starting pdffonts 40 times a
        // round.
        for (const Doc& d : pdfs) {
            std::string out;
            if (!runProgram("pdffonts", d.path.string(), out)) {
                std::printf("pdffonts failed on %s (is poppler-utils installed?)\n", d.path.c_str());
                return 1;
            }
            if (round == 0)
                baselineAgrees = baselineAgrees && pdffontsNames(out) == d.names;
        }
        baseline.push_back(seconds(Clock::now() - t0));
    }

    const double mem = median(pdfMem), file = median(pdfFile), base = median(baseline), hwp = median(hwpMem);
    const double n = double(pdfs.size());
    std::printf("\nPDF (medians of %d rounds over %zu documents)\n", kRounds, pdfs.size());
    std::printf("  FontApi::m_fnReadPdf, in memory   %8.1f ms  %8.0f docs/s  %8.0f MB/s\n", mem * 1e3, n / mem,
                megabytes(pdfBytes) / mem);
    std::printf("  FontApi::m_fnReadPdf, file read    %8.1f ms  %8.0f docs/s  %8.0f MB/s\n", file * 1e3, n / file,
                megabytes(pdfBytes) / file);
    std::printf("  pdffonts (baseline)               %8.1f ms  %8.0f docs/s  %8.0f MB/s\n", base * 1e3, n / base,
                megabytes(pdfBytes) / base);
    // Baseline time divided by the API's time: 500 ms against 50 ms prints 10.0x.
    std::printf("  speed-up over pdffonts: %.1fx with file reads, %.1fx in memory (goal: at least 5x)\n", base / file,
                base / mem);
    std::printf("  names: font API %s the generated fonts, pdffonts %s them\n", namesAgree ? "finds all" : "DIFFERS from",
                baselineAgrees ? "lists all of" : "DIFFERS from");
    std::printf("\nHWP (medians of %d rounds over %zu documents)\n", kRounds, hwps.size());
    std::printf("  FontApi::m_fnReadHwp, in memory   %8.1f ms  %8.0f docs/s  %8.1f MB/s of document (goal: above 50)\n",
                hwp * 1e3, double(hwps.size()) / hwp, megabytes(hwpBytes) / hwp);
    // Without real documents their time is zero, and the rates below would divide by it.
    if (realHwp > 0) {
        size_t realBytes = 0;
        for (int i = 0; i < realHwp; ++i)
            realBytes += hwps[size_t(i)].bytes.size();
        const double r = median(hwpRealMem);
        std::printf("    of which the %d real documents   %8.1f ms  %8.0f docs/s  %8.1f MB/s of document\n", realHwp,
                    r * 1e3, realHwp / r, megabytes(realBytes) / r);
    } else {
        std::printf("    (real documents not found in tests/fixtures/hwp)\n");
    }

    // With an error code given, a failed removal throws nothing and leaves the exit status alone.
    // The fixtures lie outside this folder and stay.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return namesAgree && baselineAgrees ? 0 : 1;
}
