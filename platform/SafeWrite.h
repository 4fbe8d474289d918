#pragma once
// The one way a file is written. The target's folder is opened once; the new file is
// created in it as a temporary file (never through a link), written, synced and
// renamed onto the target's name in that same folder. A rename replaces whatever
// entry is at the name, a link included, and never writes where a link leads, so no
// link or folder swapped in at any moment can redirect the write; on every failure
// the old file stays as it was.
//
// The new file has no name until the commit where the file system offers unnamed
// files (O_TMPFILE); elsewhere it is named ".<name>.~kv<random>.tmp" (a name too long
// for that is cut and carries a hash of the whole). Either way the writer holds a lock
// (flock) on it for its whole life. Before it writes a target, a writer removes what
// writers of that same target killed at work left: files of that mark and target only,
// the effective user's, plain, with one link, whose lock it can take without waiting,
// and still the same file when it unlinks it. No other file is ever removed, whatever
// its name.
//
// A commit holds a lock on the folder (flock) shared by every writer of this program,
// from the last look at the name through the rename, so two processes never both
// commit over the same file they read. A commit that must not replace an entry makes a
// hard link, else an exclusive rename, else, under that lock, a rename once the name
// was found free; a file that cannot be named is first copied into a named temporary
// file, so nothing appears at the name before it is whole.
//
// A document's own file is written where it was when it was read (`DocumentOrigin`):
// its folder, opened by its resolved path, must still be the same folder, and the file
// at its name must still be the one it was read from or last wrote (or none, for a
// document that was no link); otherwise the save is refused.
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
#include <optional>

namespace platform {

// Which file a name held: a file rewritten in place, or another file put at the
// name, differs in one of these.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file open at `fd`; nothing when it cannot be examined.
std::optional<FileIdentity> fileIdentity(int fd);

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
    FileIdentity file;
};

// Records the document at `path`, whose file was read through `fd` (or -1: the file the
// path leads to now).
DocumentOrigin documentOrigin(const QString& path, int fd = -1);

// What stands at a document's name now, against the file it was read from or last wrote.
enum class FileAtName {
    Same,     // that file, unchanged
    None,     // nothing: a save has nothing to lose there
    Another,  // another regular file (or that file, changed): a save would replace it
    Other,    // what the writer decides on its own: a document opened through a link, a
              // link or special file at the name, another folder, nothing recorded
};
// `now` (optional) gets the identity of the file at the name, for Same and Another.
FileAtName fileAtName(const DocumentOrigin& origin, FileIdentity* now = nullptr);

// The steps a test may act between, to swap names or folders at the worst moment.
// CommitWaits: the commit found another writer's lock on the folder (once a commit).
// BeforeRename: the commit lock is held and the name was looked at for the last time.
enum class SafeWriteStep { FolderOpened, TempCreated, CommitWaits, BeforeRename };
using SafeWriteHook = std::function<void(SafeWriteStep step)>;
// Installs a hook run between the steps of every write (tests only); empty: none.
void setSafeWriteHook(SafeWriteHook hook);

// What a file system may lack, taken away by tests to take the roads used there.
struct SafeWriteLimits {
    bool noUnnamedFiles = false;     // O_TMPFILE refused
    bool noHardLinks = false;        // linkat refused with EPERM (FAT, exFAT)
    bool noExclusiveRename = false;  // renameat2(RENAME_NOREPLACE) refused with EINVAL
    int commitWaitMs = 10000;        // how long a commit waits for another writer's lock
};
void setSafeWriteLimitsForTesting(const SafeWriteLimits& limits);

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
    // The temporary file, open for reading and writing: a reader that checks it before
    // the commit reads it here (with pread, or a position of its own).
    int handle() const { return m_temp.get(); }
    // The temporary file as a device for streamed writers (unbuffered); a write that
    // fails or comes short fails the whole write, so the commit refuses.
    QIODevice* device();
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
    bool createTemp();
    // A new named temporary file of the writer's own, locked; 0 or an errno value.
    int createNamedTemp(int mode, UniqueFd& fd, QByteArray& name) const;
    // Gives the temporary file the name `name`, only where nothing is; an errno value.
    int linkIn(const QByteArray& name);
    // A fresh name of the writer's own for the temporary file.
    QByteArray freshTempName() const;
    // Copies the temporary file into a new named temporary file, which takes its place.
    int copyToNamed();
    enum class Placed { Done, Failed, NeedsName };
    Placed commitExclusive(const QByteArray& name);
    Placed commitReplacing(const QByteArray& name);

    const char* m_writer;
    QString m_folder;
    QString m_name;
    DocumentOrigin m_origin;
    bool m_isDocument = false;
    bool m_exclusive = false;
    int m_fixedMode = -1;
    UniqueFd m_dir;
    UniqueFd m_temp;
    bool m_unnamed = false;   // m_temp has no name (O_TMPFILE)
    QByteArray m_tempName;    // its name, when it has one
    int m_mode = -1;          // the mode given at open, given again after the last write
    std::unique_ptr<QIODevice> m_device;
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
