#pragma once
// How the image tools write what they drew: a PNG file, its path printed, or a message
// naming the tool when it cannot be written.
#include <QImage>
#include <QString>

#include <cstdio>

inline bool writePng(const QImage& image, const QString& path, const char* tool)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
