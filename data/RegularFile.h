#pragma once
// Opening a data file for reading without ever waiting on it. fopen() of a FIFO waits
// for a writer and a device answers without end, so the path is opened non-blocking
// and refused unless the descriptor is a regular file (symbolic links are followed,
// as any reader of the path would). A file open already (one not yet given a name) is
// read through its descriptor.
#include <QString>
#include <cstdio>
#include <memory>

struct StdioFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

// The open regular file, or null (a missing path, a folder, FIFO, socket or device).
StdioFile openRegularFileForReading(const QString& path);

// The regular file open at `fd` (which stays open), read from its start at a position of
// the stream's own, so the descriptor's position never moves; null for anything else.
StdioFile openDescriptorForReading(int fd);
