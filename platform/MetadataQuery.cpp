/*
 * Searches folder trees for application bundles and for files with matching names.
 * MetadataQuery::run works on its own thread: a Walker goes through the scopes depth first and
 * collects items, which are then sorted and published under m_mutex, waking waitForFinished. A
 * bundle's item is added when its folder is entered, but counts only once the walk has met its
 * Info.plist. Stop requests are atomic flags polled between entries, and a stopped walk publishes
 * no items.
 */
#include "platform/MetadataQuery.h"

#include "platform/Log.h"
#include "platform/NoFollowFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace platform {

// ---- predicates ----------------------------------------------------------------------

namespace {

// Gives 2 for a surrogate pair and 1 for anything else, a lone surrogate included, so that "?" and
// "*" never split a character in two.
qsizetype charLength(QStringView text, qsizetype at)
{
    return (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()) ? 2 : 1;
}

// Matches greedily and remembers only the latest "*": on a mismatch that star swallows one more
// character and matching resumes behind it. For "*.hrf" and "a.b.hrf" the star first takes "a",
// then fails at "b" after the first dot, grows to "a.b", and the rest matches. Going back to an
// earlier star is not needed, as the latest one can absorb whatever that would have.
bool wildcardMatch(QStringView pattern, QStringView text)
{
    qsizetype p = 0, t = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('?')) {
            ++p;
            t += charLength(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            starT += charLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "report*" accepts "report". Any other leftover means the
    // text was too short.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

MetadataPredicate MetadataPredicate::applicationBundles()
{
    return MetadataPredicate(Kind::ApplicationBundle, QString());
}

MetadataPredicate MetadataPredicate::namePattern(const QString& pattern)
{
    return MetadataPredicate(Kind::NamePattern, pattern);
}

MetadataPredicate MetadataPredicate::extension(const QString& extension)
{
    // The extension becomes part of the pattern, so a "*" or "?" in it acts as a wildcard. "hrf"
    // also accepts a file named just ".hrf", since "*" may match nothing.
    return namePattern(QLatin1String("*.") + extension);
}

bool MetadataPredicate::matchesName(const QString& name) const
{
    return m_kind == Kind::NamePattern && wildcardMatch(m_pattern, name);
}

bool isApplicationBundleAt(int dirFd, const QByteArray& name)
{
    if (!QFile::decodeName(name).endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return false;
    // Each step below is looked up from the descriptor opened before it, so a rename in the
    // meantime cannot mix the contents of two folders.
    UniqueFd bundle(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!bundle.isValid())
        return false;
    UniqueFd contents(::openat(bundle.get(), "Contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    return contents.isValid() && ::fstatat(contents.get(), "Info.plist", &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode);
}

// ---- the walk ------------------------------------------------------------------------

namespace {

// These fields are only requested. The kernel reports in stx_mask which ones it filled in, and
// itemOf checks that before using a date.
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

// Identifies a file by device and inode, so hard links to it count as one file. The predicate is
// part of the key so that a file matching two patterns is still reported for both.
struct FileKey {
    dev_t dev;
    ino_t ino;
    int predicate;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    size_t operator()(const FileKey& k) const noexcept
    {
        size_t h = std::hash<unsigned long long>()(k.dev);
        h ^= std::hash<unsigned long long>()(k.ino) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ size_t(k.predicate);
    }
};

dev_t deviceOf(const struct statx& st)
{
    return makedev(st.stx_dev_major, st.stx_dev_minor);
}

std::optional<QDateTime> dateOf(const struct statx_timestamp& t)
{
    // Cuts to whole milliseconds. tv_nsec counts forward even before 1970: -1 s with 500000000 ns
    // gives -1000 + 500 = -500 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// With an empty name and AT_EMPTY_PATH it describes dirFd itself.
bool statAt(int dirFd, const char* name, struct statx* out, int extraFlags = 0)
{
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | extraFlags, kStatMask, out) == 0;
}

// A copy of one directory record, needed because the read buffer is reused. The type may be
// DT_UNKNOWN on file systems that do not tell it, in which case visit relies on statx.
struct Entry {
    QByteArray name;
    unsigned char type;
};

// Where a folder stands relative to a bundle being confirmed: a folder named "*.app"
// is one when its own "Contents" folder holds a regular file "Info.plist", which the
// walk sees as it passes, without looking anything up twice.
enum class Role { Plain, BundleRoot, BundleContents };

// A range of indexes into m_items. It stays valid during the walk because items are only appended.
struct Candidate {
    size_t first = 0;   // its items, one per bundle predicate, from here on
    size_t count = 0;
};

// Holds the state of one walk, shared by all scopes, and is used by one thread. m_items and
// m_confirmed run in parallel: add extends both, and confirm flips flags by index.
class Walker {
public:
    Walker(const QList<MetadataPredicate>& predicates, const std::atomic<bool>& stop,
           const std::atomic<bool>* externalStop, const std::function<void(const QString&)>& observer)
        : m_predicates(predicates), m_stop(stop), m_externalStop(externalStop), m_observer(observer)
    {
        // Keeps the original indexes, since they become MetadataItem::predicate and the first sort
        // key.
        for (int i = 0; i < predicates.size(); ++i) {
            if (predicates[i].kind() == MetadataPredicate::Kind::ApplicationBundle)
                m_bundlePredicates.push_back(i);
            else
                m_namePredicates.push_back(i);
        }
        // One buffer serves every level of the recursion; walkFolder copies all entries out of it
        // before it descends.
        m_buffer.resize(64 * 1024);
    }

    bool stopRequested() const
    {
        // Relaxed order is enough: the flags only ask for an end and publish no other data.
        return m_stop.load(std::memory_order_relaxed)
            || (m_externalStop && m_externalStop->load(std::memory_order_relaxed));
    }

    void walkScope(const QString& scope)
    {
        // A null character would cut the path short in the system call and open a different
        // folder.
        if (scope.isEmpty() || scope.contains(QChar(0)) || stopRequested())
            return;
        const QByteArray native = QFile::encodeName(scope);
        UniqueFd fd(openAtKeepingAccessTime(AT_FDCWD, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isValid()) {
            // A scope that is missing, not a folder or a link gives nothing.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                ++m_unreadable;
            return;
        }
        struct statx self {};
        if (!statAt(fd.get(), "", &self, AT_EMPTY_PATH)) {
            ++m_unreadable;
            return;
        }
        // Scopes may overlap or repeat; a folder already walked from an earlier scope is not
        // walked again.
        if (!m_visited.insert({deviceOf(self), self.stx_ino, -1}).second)
            return;
        const QString prefix = scope.endsWith(QLatin1Char('/')) ? scope : scope + QLatin1Char('/');
        // The scope itself starts as Plain, so a scope that is a bundle is not reported, though
        // bundles inside it are.
        walkFolder(std::move(fd), prefix, self, Role::Plain, Candidate());
    }

    // The items found, without the "*.app" folders that turned out to be no bundles.
    std::vector<MetadataItem> takeItems()
    {
        std::vector<MetadataItem> out;
        out.reserve(m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_confirmed[i])
                out.push_back(std::move(m_items[i]));
        return out;
    }

    int unreadable() const { return m_unreadable; }

private:
    // Reads the whole folder first, then visits its entries. The descriptor stays open meanwhile,
    // because visit looks entries up relative to it; each level of depth therefore holds one.
    void walkFolder(UniqueFd fd, const QString& prefix, const struct statx& self, Role role, Candidate candidate)
    {
        if (stopRequested())
            return;
        if (m_observer)
            m_observer(prefix.size() > 1 ? prefix.chopped(1) : prefix);
        std::vector<Entry> entries;
        for (;;) {
            const ssize_t n = ::getdents64(fd.get(), m_buffer.data(), m_buffer.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Entries read before the error are still visited.
                ++m_unreadable;
                break;
            }
            if (n == 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(m_buffer.data() + at);
                // Records vary in length, so d_reclen leads to the next one.
                at += d->d_reclen;
                if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                    entries.push_back({QByteArray(d->d_name), d->d_type});
            }
        }
        // Order by raw name bytes does not depend on the file system, which also settles which of
        // several hard links in a folder is reported.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        for (const Entry& entry : entries) {
            if (stopRequested())
                break;
            visit(fd.get(), prefix, entry, self, role, candidate);
        }
    }

    // Handles one entry in stages: skip by directory type, statx, then account for a file or
    // descend into a folder. `role` and `candidate` describe the folder that holds the entry, not
    // the entry itself.
    void visit(int dirFd, const QString& prefix, const Entry& entry, const struct statx& parent, Role role,
               Candidate candidate)
    {
        // A link whose type is unknown here gets past this, but statx does not follow it, so it is
        // dropped below as neither file nor folder.
        if (entry.type == DT_LNK)
            return;
        const bool infoPlist = role == Role::BundleContents && entry.name == "Info.plist";
        QString name;
        std::vector<int> nameMatches;
        // Decodes the name only when there are name patterns. Otherwise `name` stays null, which
        // the folder branch checks before using it.
        const auto matchNames = [&] {
            if (m_namePredicates.empty())
                return;
            name = QFile::decodeName(entry.name);
            for (int p : m_namePredicates)
                if (m_predicates[p].matchesName(name))
                    nameMatches.push_back(p);
        };
        if (entry.type == DT_REG) {
            if (infoPlist)
                confirm(candidate);
            // Most files matter only for their size inside a bundle or for their name.
            matchNames();
            // Saves a statx call for each file that neither matches a pattern nor adds to a
            // bundle's size.
            if (nameMatches.empty() && m_openBundles.empty())
                return;
        }

        struct statx st {};
        if (!statAt(dirFd, entry.name.constData(), &st))
            return;
        if (S_ISREG(st.stx_mode)) {
            if (infoPlist)
                confirm(candidate);
            // A file counts for each bundle around it: 500 bytes in an inner bundle add 500 to the
            // outer one too. The optional holds a value, as bundle items start with size 0.
            for (size_t index : m_openBundles)
                *m_items[index].size += qint64(st.stx_size);
            if (entry.type != DT_REG)
                matchNames();
            for (int p : nameMatches)
                if (m_visited.insert({deviceOf(st), st.stx_ino, p}).second)
                    add(itemOf(prefix + name, name, st, p, qint64(st.stx_size)), true);
            return;
        }
        if (!S_ISDIR(st.stx_mode))
            return;

        // The attribute, where supported, also reveals a bind mount from the same device, which
        // comparing device numbers would miss.
        const bool mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            ? (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
            : deviceOf(st) != deviceOf(parent);
        if (mountRoot)
            return;
        if (!m_visited.insert({deviceOf(st), st.stx_ino, -1}).second)
            return;
        if (name.isNull())
            name = QFile::decodeName(entry.name);
        const QString path = prefix + name;
        // One UTF-16 unit takes at most 3 bytes in UTF-8, so the costly encoding is skipped for
        // short paths. With a PATH_MAX of 4096, 1364 units need at most 4092 bytes. The limit also
        // bounds the depth of the recursion.
        if (path.size() >= PATH_MAX / 3 && QFile::encodeName(path).size() >= PATH_MAX) {
            ++m_unreadable;
            return;
        }
        UniqueFd child(openAtKeepingAccessTime(dirFd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.isValid()) {
            ++m_unreadable;
            return;
        }

        Role childRole = Role::Plain;
        Candidate childCandidate;
        // Only "Contents" directly below the bundle folder takes over the candidate, so an
        // Info.plist elsewhere confirms nothing.
        if (role == Role::BundleRoot && entry.name == "Contents") {
            childRole = Role::BundleContents;
            childCandidate = candidate;
        } else if (!m_bundlePredicates.empty() && name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive)) {
            childRole = Role::BundleRoot;
            // Must be taken before the loop adds items. With 3 items so far and 2 bundle
            // predicates, the range is first 3, count 2, covering items 3 and 4.
            childCandidate = {m_items.size(), m_bundlePredicates.size()};
            for (int p : m_bundlePredicates) {
                m_openBundles.push_back(m_items.size());
                // Added unconfirmed, with the dates from before the folder was opened; its size
                // grows during the walk below.
                add(itemOf(path, name, st, p, 0), false);
            }
        }
        const size_t opened = childRole == Role::BundleRoot ? childCandidate.count : 0;
        walkFolder(std::move(child), path + QLatin1Char('/'), st, childRole, childCandidate);
        // Removes just the entries pushed for this folder. Nested bundles have removed theirs by
        // now, so these are the last ones, and later siblings no longer add to this bundle.
        m_openBundles.resize(m_openBundles.size() - opened);
    }

    void add(MetadataItem item, bool confirmed)
    {
        m_items.push_back(std::move(item));
        m_confirmed.push_back(confirmed);
    }

    void confirm(const Candidate& candidate)
    {
        for (size_t i = candidate.first; i < candidate.first + candidate.count; ++i)
            m_confirmed[i] = true;
    }

    // A date the file system did not supply stays absent instead of becoming 1970.
    static MetadataItem itemOf(const QString& path, const QString& name, const struct statx& st, int predicate, qint64 size)
    {
        MetadataItem item;
        item.path = path;
        item.name = name;
        item.size = size;
        if (st.stx_mask & STATX_BTIME)
            item.creationDate = dateOf(st.stx_btime);
        else if (st.stx_mask & STATX_MTIME)
            item.creationDate = dateOf(st.stx_mtime);
        if (st.stx_mask & STATX_ATIME)
            item.lastUsedDate = dateOf(st.stx_atime);
        item.predicate = predicate;
        return item;
    }

    // The references point to members of the query, which outlive the walker because it is local
    // to run().
    const QList<MetadataPredicate>& m_predicates;
    const std::atomic<bool>& m_stop;
    const std::atomic<bool>* m_externalStop;
    const std::function<void(const QString&)>& m_observer;
    std::vector<int> m_bundlePredicates;
    std::vector<int> m_namePredicates;
    std::vector<char> m_buffer;
    std::vector<MetadataItem> m_items;
    std::vector<bool> m_confirmed;
    // Folders (predicate -1) and reported files (their predicate) seen so far.
    std::unordered_set<FileKey, FileKeyHash> m_visited;
    // Items of the bundles the walk is inside, whose sizes grow with every file.
    std::vector<size_t> m_openBundles;
    int m_unreadable = 0;
};

} // namespace

// ---- the query -----------------------------------------------------------------------

MetadataQuery::MetadataQuery(const QStringList& scopes, const QList<MetadataPredicate>& predicates,
                             const std::atomic<bool>* stopFlag)
    : m_scopes(scopes), m_predicates(predicates), m_externalStop(stopFlag)
{
}

MetadataQuery::~MetadataQuery()
{
    // Must come before the join, or destruction would wait for the whole walk.
    m_stop.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

void MetadataQuery::setFolderObserver(std::function<void(const QString&)> observer)
{
    std::lock_guard lock(m_mutex);
    // Ignored after start(), because the worker reads m_observer without the lock.
    if (m_state == State::NotStarted)
        m_observer = std::move(observer);
}

void MetadataQuery::start()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::NotStarted)
        return;
    // Set before the thread exists, so a waitForFinished() right after start() sees Running and
    // blocks.
    m_state = State::Running;
    m_worker = std::thread([this] { run(); });
}

void MetadataQuery::stop()
{
    // Called before start(), it makes the later walk end as Stopped at once, since the flag is
    // never cleared.
    m_stop.store(true);
}

MetadataQuery::State MetadataQuery::waitForFinished()
{
    std::unique_lock lock(m_mutex);
    // The condition is tested again after each wake-up, so a spurious one does not end the wait.
    m_done.wait(lock, [this] { return m_state != State::Running; });
    return m_state;
}

MetadataQuery::State MetadataQuery::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QList<MetadataItem> MetadataQuery::results() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Finished ? m_results : QList<MetadataItem>();
}

int MetadataQuery::unreadableFolders() const
{
    std::lock_guard lock(m_mutex);
    return m_unreadable;
}

std::optional<QList<MetadataItem>> MetadataQuery::gather(const QStringList& scopes,
                                                         const QList<MetadataPredicate>& predicates,
                                                         const std::atomic<bool>* stopFlag)
{
    MetadataQuery query(scopes, predicates, stopFlag);
    query.start();
    if (query.waitForFinished() != State::Finished)
        return std::nullopt;
    return query.results();
}

// Walks and sorts without holding m_mutex, so state() and stop() do not block during a long
// search.
void MetadataQuery::run()
{
    Walker walker(m_predicates, m_stop, m_externalStop, m_observer);
    for (const QString& scope : m_scopes)
        walker.walkScope(scope);
    // Read once, so that results and state agree; a stop arriving after this no longer changes the
    // outcome.
    const bool stopped = walker.stopRequested();

    QList<MetadataItem> results;
    if (!stopped) {
        std::vector<MetadataItem> items = walker.takeItems();
        std::stable_sort(items.begin(), items.end(), [](const MetadataItem& a, const MetadataItem& b) {
            if (a.predicate != b.predicate)
                return a.predicate < b.predicate;
            if (const int c = a.name.compare(b.name); c != 0)
                return c < 0;
            return a.path < b.path;
        });
        results.reserve(qsizetype(items.size()));
        for (MetadataItem& item : items)
            results.append(std::move(item));
    }
    // Logged before the state changes, so the warning is out by the time a waiter wakes.
    if (walker.unreadable() > 0)
        qCWarning(lcPlatform).noquote() << PX_WHERE(QStringLiteral("metadata query: %1 folder(s) could not be read")
                                                        .arg(walker.unreadable()));

    // Results, count and state change under one lock, so whoever sees Finished also sees the
    // items.
    std::lock_guard lock(m_mutex);
    m_results = std::move(results);
    m_unreadable = walker.unreadable();
    m_state = stopped ? State::Stopped : State::Finished;
    m_done.notify_all();
}

} // namespace platform
