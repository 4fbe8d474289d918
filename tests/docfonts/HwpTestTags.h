#pragma once
// The record tags the HWP fixtures are built from, written out by the tests on their
// own rather than taken from the reader they check, and the reader's text as a string.
#include "docfonts/KString.h"

#include <cstdint>
#include <string>

namespace hwptest {

constexpr uint32_t MAPPINGS = 17, FACE = 19, SHAPE = 21, PARA_TEXT = 67, PARA_SHAPE = 68;

inline std::string text(const nsHWP::KString& s)
{
    const char* p = s;
    return p ? p : "";
}

} // namespace hwptest
