// Builder of listing text. KString grows by fixed steps, so a listing is built here in one
// piece and appended to its KString once, which keeps long listings linear.
#pragma once

#include "docfonts/KString.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <string>

namespace nsHWP {

class ListText {
public:
    ListText& operator<<(const char* text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    ListText& operator<<(const std::string& text)
    {
        m_str += text;
        return *this;
    }
    ListText& operator<<(char c)
    {
        m_str += c;
        return *this;
    }
    ListText& operator<<(int v) { return m_fnNumber(v); }
    ListText& operator<<(unsigned v) { return m_fnNumber(v); }
    ListText& operator<<(unsigned long v) { return m_fnNumber(v); }
    ListText& operator<<(unsigned long long v) { return m_fnNumber(v); }

    void m_fnTabs(int n)
    {
        if (n > 0)
            m_str.append(static_cast<size_t>(n), '\t');
    }
    // Upper-case hexadecimal pairs separated by spaces.
    void m_fnHexLine(const void* bytes, size_t n)
    {
        static const char digits[] = "0123456789ABCDEF";
        const auto* b = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < n; ++i) {
            if (i)
                m_str += ' ';
            m_str += digits[b[i] >> 4];
            m_str += digits[b[i] & 0x0F];
        }
    }
    void m_fnFlush(KString& out)
    {
        if (!m_str.empty())
            out.m_fnByteCat(m_str.data(), m_str.size());
        m_str.clear();
    }
    const std::string& m_fnGet() const { return m_str; }

private:
    template <typename T>
    ListText& m_fnNumber(T v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_str.append(buf, r.ptr);
        return *this;
    }

    std::string m_str;
};

// Builds a listing in one piece and appends it once; a listing too large for memory or for
// a KString is left out.
template <typename Lister>
void listInto(KString& out, Lister list)
{
    try {
        ListText text;
        list(text);
        text.m_fnFlush(out);
    } catch (const std::exception&) {
    }
}

} // namespace nsHWP
