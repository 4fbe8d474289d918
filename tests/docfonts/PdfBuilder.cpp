/*
 * Writes small PDF files as byte strings and takes the cross-reference offsets from the length of
 * the output so far. pageWithFonts fills a PdfSpec, buildPdf turns a spec into a file, and
 * appendUpdate adds a further section to a finished file. Object numbers come from list position,
 * so the order of PdfSpec::objects decides what a reference points to.
 */
#include "PdfBuilder.h"

#include <cstdio>

namespace pdftest {

namespace {

std::string xrefEntry(size_t offset, const char* eol)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010zu 00000 n%s", offset, eol);
    return buf;
}

} // namespace

std::string buildPdf(const PdfSpec& spec)
{
    const std::string& nl = spec.eol;
    std::string out = spec.header;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < spec.objects.size(); ++i) {
        // Taken before the object is appended, so the offset names the first digit of its number.
        // The default header is 15 bytes long, which puts object 1 at offset 15.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj" + nl + spec.objects[i] + nl + "endobj" + nl;
    }
    const size_t xref = out.size();
    // Entries are 20 bytes: a two-byte line end is "\r\n", a one-byte one gets a space first.
    const char* entryEol = nl == "\r\n" ? "\r\n" : " \n";
    out += "xref" + nl + "0 " + std::to_string(offsets.size() + 1) + nl;
    out += std::string("0000000000 65535 f") + entryEol;
    for (size_t o : offsets)
        out += xrefEntry(o, entryEol);
    out += "trailer" + nl + "<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>" + nl;
    out += "startxref" + nl + std::to_string(xref) + nl + "%%EOF" + nl;
    return out;
}

std::string appendUpdate(const std::string& base, unsigned firstNumber, const std::vector<std::string>& objects)
{
    // Searching from the end finds the newest section, so updates can be stacked and /Prev leads
    // back one step at a time.
    const size_t prev = base.rfind("startxref");
    const size_t prevXref = std::stoul(base.substr(base.find('\n', prev) + 1));
    std::string out = base;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(firstNumber + i) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n" + std::to_string(firstNumber) + " " + std::to_string(objects.size()) + "\n";
    for (size_t o : offsets)
        out += xrefEntry(o, " \n");
    out += "trailer\n<< /Size " + std::to_string(firstNumber + objects.size()) + " /Root 1 0 R /Prev "
        + std::to_string(prevXref) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

PdfSpec pageWithFonts(const std::vector<std::string>& fonts, const std::vector<std::string>& extra)
{
    PdfSpec s;
    std::string resources;
    for (size_t i = 0; i < fonts.size(); ++i)
        resources += "/F" + std::to_string(i + 1) + " " + std::to_string(i + 4) + " 0 R ";
    // Objects 1 to 3 are fixed, so two fonts become 4 and 5, the content stream is 6 and extra
    // objects start at 7.
    const size_t content = 4 + fonts.size();
    s.objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + resources
            + ">> >> /Contents " + std::to_string(content) + " 0 R >>",
    };
    std::string text = "BT\n";
    for (size_t i = 0; i < fonts.size(); ++i)
        text += "/F" + std::to_string(i + 1) + " 12 Tf 72 " + std::to_string(700 - 20 * i) + " Td (Hello) Tj\n";
    text += "ET";
    for (const std::string& f : fonts)
        s.objects.push_back(f);
    // The length covers the text alone; the line ends after "stream" and before "endstream" lie
    // outside it.
    s.objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    for (const std::string& e : extra)
        s.objects.push_back(e);
    return s;
}

} // namespace pdftest
