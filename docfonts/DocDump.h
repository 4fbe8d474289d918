// Text listings of a compound file and of font results.
#pragma once

#include "docfonts/CompoundFileReader.h"
#include "docfonts/KString.h"

namespace nsHWP {

class FontResult;

// The header: file version and the sector counts it declares.
void OutputFileInfo(const COMPOUND_FILE_HEADER* header, KString& out);
// One directory entry: type, colour, links, start sector and size.
void OutputEntryInfo(const COMPOUND_FILE_ENTRY* entry, KString& out);
// Every entry below the root, indented by depth. False when the walk stopped at a
// corrupt directory (what was reached stays listed).
bool ListDirectory(const CompoundFileReader& reader, KString& out);

// A result's narrow names in key order, one per line.
void g_fnDebugFont(FontResult& result, KString& out);

} // namespace nsHWP
