#pragma once
// The one way a file is written. The target's folder is opened once; the new file is
// created in it under a fresh temporary name (never through a link), written, synced
// and renamed onto the target's name in that same folder. A rename replaces whatever
// entry is at the name, a link included, and never writes where a link leads, so no
// link or folder swapped in at any moment can redirect the write; on every failure
// the old file stays as it was.
//
// A document's own file is written where it was when it was read (`DocumentOrigin`):
// its folder, opened by its resolved path, must still be the same folder, and when the
// document was opened through a link, the file the link led to must still be at its
// name; otherwise the save is refused.
//
//   platform::SafeWrite out(path, "export");
//   if (!out.open() || !out.write(bytes) || !out.commit())
//       tell(out.errorString());
#include "platform/NoFollowFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {

// Where a document's file was when it was read, and which file and folder that was.
struct DocumentOrigin {
    bool known = false;
    QString path;       // as opened; may be a link
    QString filePath;   // what a save replaces: the resolved folder and the file's name
    bool viaLink = false;
    quint64 linkDevice = 0; // the link entry itself, when opened through one
    quint64 linkInode = 0;
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    bool fileExists = false; // the file read (or last written)
    quint64 fileDevice = 0;
    quint64 fileInode = 0;
};

// Records the document at `path`, whose file was read through `fd` (or -1: the file the
// path leads to now).
DocumentOrigin documentOrigin(const QString& path, int fd = -1);

// The steps a test may act between, to swap names or folders at the worst moment.
enum class SafeWriteStep { FolderOpened, TempCreated, BeforeRename };
using SafeWriteHook = std::function<void(SafeWriteStep step)>;
// Installs a hook run between the steps of every write (tests only); empty: none.
void setSafeWriteHook(SafeWriteHook hook);

class SafeWrite {
public:
    enum class Outcome {
        Pending,
        Written,
        Failed,      // the system refused a step; errorString() says which
        NotRegular,  // a device, FIFO or socket (or a link to one) is at the name
        NotTheSame,  // a document's folder or file is no longer the one it was read from
        NameTaken,   // exclusive writes: something is at the name already
    };

    // A file at `path`: whatever is at the name is replaced, a link too (never followed).
    SafeWrite(const QString& path, const char* writer);
    // A document's own file, as recorded when it was read.
    SafeWrite(const DocumentOrigin& origin, const char* writer);
    ~SafeWrite(); // what was not committed is removed
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    // The mode of the new file whatever the old one had (0600 for private files). By
    // default the file keeps the old file's owner and mode, else gets 0666 less the umask.
    void setMode(int mode) { m_fixedMode = mode; }
    // Only when nothing is at the name: the commit never replaces an entry.
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }

    bool open();
    int handle() const { return m_temp.get(); }
    // The temporary file as a device for streamed writers (unbuffered).
    QIODevice* device();
    // The temporary file's path, for a reader that checks it before it is committed.
    QString tempPath() const;
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    void cancel();

    Outcome outcome() const { return m_outcome; }
    // Why it failed, never with the path (it can hold a user's name).
    QString errorString() const { return m_error; }
    // After a commit: the origin of the file just written, for the next save over it.
    DocumentOrigin writtenOrigin() const { return m_origin; }

private:
    bool fail(Outcome outcome, const QString& why);
    bool failErrno(const char* step, int error);
    bool checkEntry(bool beforeRename);

    const char* m_writer;
    QString m_folder;
    QString m_name;
    DocumentOrigin m_origin;
    bool m_isDocument = false;
    bool m_exclusive = false;
    int m_fixedMode = -1;
    UniqueFd m_dir;
    UniqueFd m_temp;
    QByteArray m_tempName;
    std::unique_ptr<QFile> m_device;
    Outcome m_outcome = Outcome::Pending;
    QString m_error;
};

// Writes `bytes` whole to `path` through the writer; `error` (optional) says why not.
bool writeFileSafely(const QString& path, const QByteArray& bytes, const char* writer, QString* error = nullptr);

// Hands a file written elsewhere (a private temporary file) over to `target`: its bytes
// are copied through the writer, so `target` is replaced as any other write replaces it.
// The file at `tempPath` is left where it is. `error` (optional) says why not.
bool publishFile(const QString& tempPath, const QString& target, const char* writer, QString* error = nullptr);

} // namespace platform
