// Test-only writer of small PDF files with a correct cross-reference table.
#pragma once

#include <string>
#include <vector>

namespace pdftest {

struct PdfSpec {
    std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Bodies of objects 1, 2, ... (without "n 0 obj" and "endobj"); object 1 is the catalog.
    std::vector<std::string> objects;
    std::string eol = "\n";
};

std::string buildPdf(const PdfSpec& spec);

// An incremental update appended to `base`: objects numbered from `firstNumber`, its own
// cross-reference section and a trailer pointing back at the previous one.
std::string appendUpdate(const std::string& base, unsigned firstNumber, const std::vector<std::string>& objects);

// A catalog, a page tree and one page whose resources name fonts 4, 5, ... (one per entry of
// `fonts`, each a whole font dictionary), plus any extra objects after them.
PdfSpec pageWithFonts(const std::vector<std::string>& fonts, const std::vector<std::string>& extra = {});

} // namespace pdftest
