#pragma once
// The metadata search: walks the search scopes on a worker thread and gathers the
// application bundles or the files whose names match a pattern, with path, name, size,
// creation and last-used dates. One query per search; the caller waits for it.
//
// The walk never follows a symbolic link, reports each file once (by device and inode),
// does not descend into another mounted volume below a scope, reads folders sorted by
// name, and stops at the next entry once asked to. It has no time limit: an unfinished
// walk is reported as stopped, never as an empty result.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// What one query looks for.
class MetadataPredicate {
public:
    enum class Kind { ApplicationBundle, NamePattern };

    // Folders whose name ends in ".app" (in any letter case) and that hold a regular
    // file "Contents/Info.plist". Bundles inside found bundles are found as well.
    static MetadataPredicate applicationBundles();
    // Regular files whose whole name matches `pattern`: "*" stands for any run of
    // characters, "?" for one character, every other character for itself, with case.
    static MetadataPredicate namePattern(const QString& pattern);
    // namePattern("*.<extension>").
    static MetadataPredicate extension(const QString& extension);

    Kind kind() const { return m_kind; }
    const QString& pattern() const { return m_pattern; }
    // For a name pattern: whether the whole `name` matches it.
    bool matchesName(const QString& name) const;

private:
    MetadataPredicate(Kind kind, QString pattern) : m_kind(kind), m_pattern(std::move(pattern)) {}
    Kind m_kind;
    QString m_pattern;
};

// Whether the folder `name` inside the open folder `dirFd` is an application bundle
// as applicationBundles() counts one: a "*.app" folder (any letter case) holding a
// regular file "Contents/Info.plist", no component of which is a symbolic link. For
// walks that must not enter bundles.
bool isApplicationBundleAt(int dirFd, const QByteArray& name);

// One item found.
struct MetadataItem {
    QString path;                            // the scope as given, then the names below it
    QString name;                            // the last component of the path
    std::optional<qint64> size;              // a file's size; for a bundle the sum of the regular files inside it
    std::optional<QDateTime> creationDate;   // birth time; the modification time where the file system has none
    std::optional<QDateTime> lastUsedDate;   // last access time, read before the walk entered the item
    int predicate = 0;                       // index of the predicate it matched
};

class MetadataQuery {
public:
    enum class State { NotStarted, Running, Finished, Stopped };

    // `scopes`: folders to search, in order (a missing one gives nothing). `predicates`:
    // what to look for; an item matching several predicates is reported once for each.
    // `stopFlag`, when given, is polled with the query's own stop request and must
    // outlive the query.
    MetadataQuery(const QStringList& scopes, const QList<MetadataPredicate>& predicates,
                  const std::atomic<bool>* stopFlag = nullptr);
    // Asks a running walk to stop and joins its worker.
    ~MetadataQuery();
    MetadataQuery(const MetadataQuery&) = delete;
    MetadataQuery& operator=(const MetadataQuery&) = delete;

    // Starts the walk on its worker thread. Only the first call counts.
    void start();
    // Asks the walk to stop at its next entry. Safe from any thread.
    void stop();
    // Blocks until the walk has ended; answers Finished or Stopped (NotStarted when
    // start() was never called).
    State waitForFinished();
    State state() const;

    // The items found, ordered by predicate index, then by name, then by path. Empty
    // unless the walk finished.
    QList<MetadataItem> results() const;
    // Folders below the scopes that could not be opened or read (no permission, too
    // deep); the walk went on without them.
    int unreadableFolders() const;

    // Starts a query, waits for it and answers its results; absent when it was stopped.
    static std::optional<QList<MetadataItem>> gather(const QStringList& scopes,
                                                     const QList<MetadataPredicate>& predicates,
                                                     const std::atomic<bool>* stopFlag = nullptr);

    // Called on the worker with the path of every folder the walk enters (tests).
    void setFolderObserver(std::function<void(const QString&)> observer);

private:
    void run();

    const QStringList m_scopes;
    const QList<MetadataPredicate> m_predicates;
    const std::atomic<bool>* m_externalStop;
    std::atomic<bool> m_stop{false};
    std::function<void(const QString&)> m_observer;

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::NotStarted;
    QList<MetadataItem> m_results;
    int m_unreadable = 0;
    std::thread m_worker;
};

} // namespace platform
