// Developer tool: writes the console's sample documents (per-PC results, a merged list
// made from them and an investigation result written from that list) into the checkout
// folders the settings object computes for the current HOME and XDG environment.
//
//   make_sample_documents [--force]
//
// Placeholder until the documents are written: it writes nothing.
#include <cstdio>

int main()
{
    std::puts("make_sample_documents: no sample documents yet");
    return 0;
}
