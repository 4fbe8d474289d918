// The tests' PDF writer, built into this test program as well.
#include "docfonts/PdfBuilder.cpp"
