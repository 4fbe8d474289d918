#pragma once
// One node of a lazily expanded folder tree behind the folder pickers: a folder's
// path and display name, its sub-folders listed on first request, and a tick state
// ("1", "0" or absent) taken from the include and exclude folder lists of the
// settings when the parent lists its children.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The include and exclude folder lists children take their tick from when listed.
struct FolderTickLists {
    QStringList include;
    QStringList exclude;
};

class PXFolderInfo {
public:
    // A leading "~" is expanded; no children yet; tick state absent.
    explicit PXFolderInfo(const QString& path);
    ~PXFolderInfo();
    PXFolderInfo(const PXFolderInfo&) = delete;
    PXFolderInfo& operator=(const PXFolderInfo&) = delete;

    QString name() const { return mName; }
    QString path() const { return mPath; }
    // "1" or "0".
    void setCheckState(bool checked);
    // The children, listed on the first call and kept; owned by this node.
    const QList<PXFolderInfo*>& subFolders();
    qint64 valence();
    // Whether the children have been listed.
    bool isListed() const { return mListed; }
    // The names of the children of the folder at `path`, sorted, as subFolders() lists
    // them; reads the disk and nothing else, so it may run on a worker thread.
    static QStringList listSubFolderNames(const QString& path);
    // Makes the children from names listed by listSubFolderNames(); nothing once listed.
    void setSubFolderNames(const QStringList& names);
    // Whether the file manager shows the folder at `path` as one file (an application or
    // another bundle); walks do not enter these.
    static bool isFilePackage(const QString& path);
    // Where listing children reads the two lists: the settings hand theirs in when they
    // start, so this layer needs nothing above it. Without one, children start with no
    // tick. Any thread.
    static void setTickListsSource(std::function<FolderTickLists()> source);

    // "1" ticked, "0" unticked, a null text when not set.
    QString mmCheckState() const { return _mmCheckState; }
    void setMmCheckState(const QString& state) { _mmCheckState = state; }
    PXFolderInfo* parentFolderInfo() const { return _parentFolderInfo; }
    void setParentFolderInfo(PXFolderInfo* parent) { _parentFolderInfo = parent; }

private:
    // A child as its parent lists it: the name is the listed entry's.
    PXFolderInfo(const QString& path, const QString& name, PXFolderInfo* parent);
    void listSubFolders();

    QString mName;
    QString mPath;
    bool mListed = false;
    std::vector<std::unique_ptr<PXFolderInfo>> mOwned;
    QList<PXFolderInfo*> mSubfolders;
    QString _mmCheckState;
    PXFolderInfo* _parentFolderInfo = nullptr;
};
