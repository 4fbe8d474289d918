#pragma once
// Saving a document without holding the window: the document's tables are copied on
// the GUI thread (copies share their storage until one side changes, so this is
// cheap and the window may go on editing the original), and the copy is written on a
// worker thread. The caller waits for the answer while the event loop keeps turning,
// so a decision that depends on the save (closing a tab, quitting) still gets it in
// order; user input is held back until the answer has come. Two saves of one path
// never overlap: a later one waits until the earlier one has ended.
#include "data/FileFramework.h"

#include <QString>

#include <functional>
#include <memory>

class FileHRF;
class QObject;
class QWidget;
class FileRST;
class FileTLS;

namespace snapshotsave {

// Copies of the documents' tables and file name, ready to be written on any thread.
std::unique_ptr<FileRST> snapshotOf(const FileRST& rst);
std::unique_ptr<FileTLS> snapshotOf(const FileTLS& tls);
std::unique_ptr<FileHRF> snapshotOf(const FileHRF& hrf);

// Runs `write` on a worker thread, joins it and answers what it answered. Called on
// the GUI thread; the worker is always joined before this returns (an application
// quitting meanwhile only ends the wait sooner). `before` (optional) runs on the GUI
// thread once no earlier save of `path` runs, right before the worker starts; false
// ends the save unwritten. `after` (optional) runs on the GUI thread as soon as the
// worker has answered, before a later save of `path` may start.
bool run(const QString& path, std::function<bool()> write, std::function<bool()> before = {},
         std::function<void()> after = {});

// Before a save over the document's own file (GUI thread): when another file stands at
// its name now (another console saved it, a file was put or linked there, it was
// changed), the replace question is asked on `parent`; "예" takes that file as the one
// to replace (`guard` records it), any other answer declines. The writer checks again
// at its commit and refuses a file changed since.
bool mayReplace(FileFramework::SaveGuard& guard, const QString& path, QWidget* parent);

// Saves the snapshot of a document to `path` (full path) through `run`, after
// `mayReplace`. The copy carries the document's save guard (the file's identity when
// read or last written, refused records), and the document takes back what the save
// recorded, so the checks hold as if the document had saved itself.
// A save of the same document waiting for this one checks what this one recorded.
template <class File>
bool save(File& document, const QString& path, QWidget* parent = nullptr)
{
    std::shared_ptr<File> copy = snapshotOf(document);
    const auto before = [&document, copy, path, parent] {
        FileFramework::SaveGuard guard = document.saveGuard();
        if (!mayReplace(guard, path, parent))
            return false;
        document.setSaveGuard(guard);
        copy->setSaveGuard(guard);
        return true;
    };
    const auto after = [&document, copy] { document.setSaveGuard(copy->saveGuard()); };
    return run(path, [copy, path] { return copy->saveAsFileName(path, true); }, before, after);
}

// Whether the last save of `path` ended at the person's answer not to replace the file
// found at its name (GUI thread): nothing failed, so nothing is to be told.
bool declined(const QString& path);

// How many saves wait for an earlier save of `path` to end (GUI thread).
int waitingFor(const QString& path);

// Whether a save runs or waits on the GUI thread now (GUI thread).
bool saving();
// Calls `then` on the GUI thread, posted, once no save runs any more (at once, posted,
// when none runs); nothing when `context` is gone by then. GUI thread.
void afterSaves(QObject* context, std::function<void()> then);

// Tests: called on the thread that writes, right before it writes `path`.
void setWriteHookForTesting(std::function<void(const QString& path)> hook);

} // namespace snapshotsave
