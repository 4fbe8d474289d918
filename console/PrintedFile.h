#pragma once
// A printed file reaches the name the user chose only when it is whole: printing goes
// into a private temporary file, and this hands it over.
#include <QString>

// Puts the finished file at `tempPath` in place at `target`, replacing what is there
// only when every byte was written. False (and `target` as it was) on failure. Any
// thread; the temporary file is left to the caller.
bool publishPrintedFile(const QString& tempPath, const QString& target);
