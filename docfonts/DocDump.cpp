/*
 * Turns a compound file's header, its directory entries and a font result into text. Each listing
 * is built in a local ListText and handed to the caller's KString by m_fnFlush at the end.
 * ListDirectory drives the reader's EnumFiles and prints entries through the same listEntry that
 * OutputEntryInfo uses. The m_fnDebugFont members only forward to g_fnDebugFont.
 */
#include "docfonts/DocDump.h"

#include "docfonts/FontResult.h"
#include "docfonts/ListText.h"
#include "docfonts/HwpObject.h"
#include "docfonts/SimplePdf.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace nsHWP {

namespace {

// The entry's name up to its zero unit, within its 32 units.
std::string entryText(const COMPOUND_FILE_ENTRY* entry)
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
    ListText t;
    t << "File Info\r\n";
    t << "\tfile version: " << static_cast<unsigned>(header->majorVersion) << "."
      << static_cast<unsigned>(header->minorVersion) << "\r\n";
    t << "\tdifat sector: " << static_cast<unsigned>(header->numDIFATSector) << "\r\n";
    t << "\tdirectory sector: " << static_cast<unsigned>(header->numDirectorySector) << "\r\n";
    t << "\tfat sector: " << static_cast<unsigned>(header->numFATSector) << "\r\n";
    t << "\tmini fat sector: " << static_cast<unsigned>(header->numMiniFATSector) << "\r\n";
    t.m_fnFlush(out);
}

namespace {

// The entry must not be null. Its first unit is copied out because the packed name may be
// unaligned. Unit 5 is tested before the type, so a property stream of type 2 shows as "property";
// whatever matches neither test shows as "directory".
void listEntry(const COMPOUND_FILE_ENTRY* entry, ListText& t)
{
    char16_t first;
    std::memcpy(&first, reinterpret_cast<const unsigned char*>(entry), 2);
    const char* type = first == 5 ? "property" : entry->type == 2 ? "stream" : "directory";
    t << "\tentry type: " << type << "\r\n";
    t << "\tcolor flag: " << static_cast<unsigned>(entry->colorFlag) << "\r\n";
    t << "\tchild ID: " << static_cast<unsigned>(entry->childID) << "\r\n";
    t << "\tleft sibling ID: " << static_cast<unsigned>(entry->leftSiblingID) << "\r\n";
    t << "\tright sibling ID: " << static_cast<unsigned>(entry->rightSiblingID) << "\r\n";
    t << "\tstart sector: " << static_cast<unsigned>(entry->startSectorLocation) << "\r\n";
    // Keeps the low 32 bits: a size of 0x100000010 prints as 16.
    t << "\tsize: " << static_cast<unsigned>(entry->size & 0xFFFFFFFFu) << "\r\n";
}

} // namespace

void OutputEntryInfo(const COMPOUND_FILE_ENTRY* entry, KString& out)
{
    if (!entry)
        return;
    ListText t;
    listEntry(entry, t);
    t.m_fnFlush(out);
}

bool ListDirectory(const CompoundFileReader& reader, KString& out)
{
    ListText t;
    bool whole = true;
    // The reader's walk is iterative and bounded; a cyclic or over-deep tree ends it with
    // an exception, which ends the listing.
    try {
        // The root is not listed, since the walk starts at its child. Level 1 gets no indent,
        // level 3 gets eight spaces.
        reader.EnumFiles(reader.GetRootEntry(), 0, [&t](const COMPOUND_FILE_ENTRY* e, const std::u16string&, int level) {
            t << "Entry\t";
            for (int i = 1; i < level; ++i)
                t << "    ";
            if (e->type == 2)
                t << entryText(e);
            else
                t << "[" << entryText(e) << "]";
            t << "\r\n";
            listEntry(e, t);
        });
    } catch (const std::exception&) {
        whole = false;
    }
    // Runs after a broken walk too, so the entries reached before the exception still get out. A
    // failure here answers false whatever the walk did.
    try {
        t.m_fnFlush(out);
    } catch (const std::exception&) {
        return false;
    }
    return whole;
}

// Reads the narrow names, so listing a result does not make its items build UTF-16 names.
void g_fnDebugFont(FontResult& result, KString& out)
{
    ListText t;
    for (unsigned i = 0; i < result.SIZE(); ++i)
        t << result.PDF(i) << "\r\n";
    t.m_fnFlush(out);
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
