// Temporary: the accent folding is being written in its own slice. Until it lands,
// this weak identity stand-in lets the data tests link; the real definition, once
// in the data library, takes precedence. Delete this file when it lands.
#include "data/CommonLib.h"

__attribute__((weak)) QString CommonLib::encodingForSpecialCharacter(const QString& text)
{
    return text;
}
