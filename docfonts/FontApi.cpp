/*
 * Takes a document in memory to its font names. Both entry points work on a private copy of the
 * input, turn exceptions into false and hand buffers over to the parser objects. For HWP the order
 * is fixed: FileHeader tells the version and whether streams are compressed, then DocInfo and the
 * first body section are parsed, and only then does m_fnUsingFont fill the result.
 */
#include "docfonts/FontApi.h"

#include "docfonts/CompoundFileReader.h"

#include <cstring>
#include <memory>
#include <new>

namespace nsHWP {

namespace {

// The whole stream, inflated when the document says its streams are compressed.
// Null when it is missing, larger than the document, or does not inflate within the limit.
std::unique_ptr<char[]> readStream(const CompoundFileReader& reader, const char* name, unsigned docLength,
                                   bool compressed, uint64_t& size)
{
    const COMPOUND_FILE_ENTRY* entry = FindStream(reader, name);
    // Bounds the allocation below by the document's own length, and so keeps a raw size within
    // unsigned for the callers' casts.
    if (!entry || entry->size > docLength)
        return nullptr;
    size = entry->size;
    std::unique_ptr<char[]> raw(new char[size ? size : 1]);
    reader.ReadFile(entry, 0, raw.get(), size);
    if (!compressed)
        return raw;
    char* inflated = nullptr;
    uint64_t inflatedSize = 0;
    if (!g_fnInflate(raw.get(), size, kHwpStreamLimit, inflated, inflatedSize))
        return nullptr;
    size = inflatedSize;
    // The buffer from g_fnInflate is adopted here and freed with delete[], so it has to come from
    // new char[].
    return std::unique_ptr<char[]>(inflated);
}

std::unique_ptr<char[]> copyInput(const char* bytes, unsigned length)
{
    // Widened before adding 1, so a length of 0xFFFFFFFF does not wrap in unsigned.
    std::unique_ptr<char[]> copy(new char[static_cast<size_t>(length) + 1]);
    if (length)
        std::memcpy(copy.get(), bytes, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

bool FontApi::m_fnReadHwp(char* bytes, unsigned length, FontResult& out)
{
    try {
        if (!bytes && length)
            return false;
        const std::unique_ptr<char[]> copy = copyInput(bytes, length);
        const CompoundFileReader reader(copy.get(), length);

        uint64_t size = 0;
        std::unique_ptr<char[]> header = readStream(reader, "FileHeader", length, false, size);
        if (!header)
            return false;
        // release() gives the buffer to m_Hwp; the streams are separate allocations, so none
        // points into the copy that dies on return.
        const bool complete = m_Hwp.m_fnParseHeader(header.release(), static_cast<unsigned>(size));
        if (!complete || m_Hwp.m_fnGetMajor() <= 4)
            return false;
        const bool compressed = m_Hwp.m_fnIsCompressed();

        std::unique_ptr<char[]> docInfo = readStream(reader, "DocInfo", length, compressed, size);
        if (!docInfo)
            return false;
        m_Hwp.m_fnParseDocInfo(docInfo.release(), static_cast<unsigned>(size));

        std::unique_ptr<char[]> section = readStream(reader, "BodyText\\Section0", length, compressed, size);
        if (!section)
            return false;
        m_Hwp.m_fnParseSections(0, section.release(), static_cast<unsigned>(size));
        m_Hwp.m_fnUsingFont(out);
        return true;
    } catch (...) {
        // Reader failures (wrong format, corruption, bad arguments) and exhausted memory
        // all mean a document without readable fonts.
        return false;
    }
}

bool FontApi::m_fnReadPdf(char* bytes, unsigned length, FontResult& out)
{
    try {
        if (!bytes && length)
            return false;
        std::unique_ptr<char[]> copy = copyInput(bytes, length);
        // The length passed on leaves out the added zero byte.
        m_Pdf.m_fnProc(copy.release(), length, out);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace nsHWP
