#include "docfonts/DocDump.h"

#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"
#include "docfonts/SimplePdf.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace nsHWP {

namespace {

// The entry's name up to its zero unit, within its 32 units.
std::string entryName(const COMPOUND_FILE_ENTRY* entry)
{
    char16_t units[33] = {};
    std::memcpy(units, reinterpret_cast<const unsigned char*>(entry), 64);
    return UTF16ToUTF8(units);
}

} // namespace

void OutputFileInfo(const COMPOUND_FILE_HEADER* header, KString& out)
{
    if (!header)
        return;
    out << "File Info\r\n";
    out << "\tfile version: " << static_cast<unsigned>(header->majorVersion) << "."
        << static_cast<unsigned>(header->minorVersion) << "\r\n";
    out << "\tdifat sector: " << static_cast<unsigned>(header->numDIFATSector) << "\r\n";
    out << "\tdirectory sector: " << static_cast<unsigned>(header->numDirectorySector) << "\r\n";
    out << "\tfat sector: " << static_cast<unsigned>(header->numFATSector) << "\r\n";
    out << "\tmini fat sector: " << static_cast<unsigned>(header->numMiniFATSector) << "\r\n";
}

void OutputEntryInfo(const COMPOUND_FILE_ENTRY* entry, KString& out)
{
    if (!entry)
        return;
    char16_t first;
    std::memcpy(&first, reinterpret_cast<const unsigned char*>(entry), 2);
    const char* type = first == 5 ? "property" : entry->type == 2 ? "stream" : "directory";
    out << "\tentry type: " << type << "\r\n";
    out << "\tcolor flag: " << static_cast<unsigned>(entry->colorFlag) << "\r\n";
    out << "\tchild ID: " << static_cast<unsigned>(entry->childID) << "\r\n";
    out << "\tleft sibling ID: " << static_cast<unsigned>(entry->leftSiblingID) << "\r\n";
    out << "\tright sibling ID: " << static_cast<unsigned>(entry->rightSiblingID) << "\r\n";
    out << "\tstart sector: " << static_cast<unsigned>(entry->startSectorLocation) << "\r\n";
    out << "\tsize: " << static_cast<unsigned>(entry->size & 0xFFFFFFFFu) << "\r\n";
}

bool ListDirectory(const CompoundFileReader& reader, KString& out)
{
    // The reader's walk is iterative and bounded; a cyclic or over-deep tree ends it with
    // an exception, which ends the listing.
    try {
        reader.EnumFiles(reader.GetRootEntry(), 0, [&out](const COMPOUND_FILE_ENTRY* e, const std::u16string&, int level) {
            out << "Entry\t";
            for (int i = 1; i < level; ++i)
                out << "    ";
            const std::string name = entryName(e);
            if (e->type == 2)
                out << name.c_str();
            else
                out << "[" << name.c_str() << "]";
            out << "\r\n";
            OutputEntryInfo(e, out);
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void g_fnDebugFont(FontResult& result, KString& out)
{
    for (unsigned i = 0; i < result.SIZE(); ++i) {
        out << result.PDF(i);
        out << "\r\n";
    }
}

void HwpObject::m_fnDebugFont(FontResult& result, KString& out)
{
    g_fnDebugFont(result, out);
}

void SimplePdf::m_fnDebugFont(FontResult& result, KString& out)
{
    g_fnDebugFont(result, out);
}

} // namespace nsHWP
