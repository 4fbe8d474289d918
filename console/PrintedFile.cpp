#include "console/PrintedFile.h"

#include "platform/WriteTarget.h"

#include <QFile>
#include <QSaveFile>

bool publishPrintedFile(const QString& tempPath, const QString& target)
{
    QFile in(tempPath);
    if (target.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    if (!platform::isWritableTarget(target, "print"))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
