#pragma once
// The tick rules of the folder outlines, without widgets: the include and exclude path
// sets, ticking and unticking a node of a PXFolderInfo tree (the visible subtree
// follows), the ticks of children shown on expansion, and the mirror of both sets in a
// store. The agent's folder picker mirrors them into the settings after every change;
// the console's preferences hold them until their window is confirmed. The settings'
// own store is the data layer's (SettingsFolderSetsStore, beside PXUserDefaults).
#include "platform/FolderSetsStore.h"
#include "platform/PXFolderInfo.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// The settings keys the sets are read from at creation and mirrored into.
struct FolderSetKeys {
    QString readInclude = QStringLiteral("selectedArr");
    QString readExclude = QStringLiteral("filterArr");
    QString writeInclude = QStringLiteral("selectedFolderInfo");
    QString writeExclude = QStringLiteral("filterFolderInfo");
};

class FolderTickModel {
public:
    using Keys = FolderSetKeys;
    // A volume the picker shows as a root: its path and name.
    using Volume = QPair<QString, QString>;

    // Which mounted volumes an outline offers (all of them writable).
    enum class AcceptedVolumes {
        // Local ("hfs" or "apfs", not unmountable), removable, or AFP network volumes:
        // the agent's picker.
        LocalRemovableAndAfp,
        // Local volumes only, not removable: the console's preferences.
        LocalOnly
    };

    // The agent picker's include set when its key holds no list.
    static QStringList pickerDefaultInclude();

    // Reads the sets: the include set from its key when that holds a list, else
    // `defaultInclude`; the exclude set from its key, else empty.
    explicit FolderTickModel(FolderSetsStore& store, const FolderSetKeys& keys = FolderSetKeys(),
                             const QStringList& defaultInclude = pickerDefaultInclude());
    FolderTickModel(const FolderTickModel&) = delete;
    FolderTickModel& operator=(const FolderTickModel&) = delete;

    // The mounted volumes a precision inspection can cover, by `rule`.
    static QList<Volume> acceptedVolumes(const QList<Volume>& mounted,
                                         AcceptedVolumes rule = AcceptedVolumes::LocalRemovableAndAfp);
    // acceptedVolumes() of the volumes mounted now, the start-up volume first.
    static QList<Volume> mountedVolumes(AcceptedVolumes rule = AcceptedVolumes::LocalRemovableAndAfp);

    // One root per volume, ticked "1" when the include set holds its path.
    void setVolumes(const QList<Volume>& volumes);
    const std::vector<std::unique_ptr<PXFolderInfo>>& roots() const { return m_roots; }
    QString volumeName(const PXFolderInfo* root) const;

    QStringList includeSet() const { return m_include; }
    QStringList excludeSet() const { return m_exclude; }

    // A click on a tick box (isChild NO).
    void tick(PXFolderInfo* node, bool value) { checkSelectItem(node, value, false); }
    void checkSelectItem(PXFolderInfo* node, bool value, bool isChild);
    // The node is being expanded: each child's tick from the sets; the node counts as
    // expanded from now on (its children follow its tick changes).
    void expand(PXFolderInfo* node);
    void collapse(PXFolderInfo* node);
    bool isExpanded(const PXFolderInfo* node) const { return m_expanded.contains(node); }
    // Rows were displayed: the settings mirror is brought up to date.
    void displayed() { writeSets(); }

    // Keys actually written to the store so far (a key whose stored value already
    // equals the set is not written again).
    int settingsWrites() const { return m_writes; }

    // Whether `path` lies below the folder `nodePath`, case-sensitively; below "/" means
    // on the start-up volume (paths on another mounted volume, or below "/Volumes/" in
    // any case, do not count).
    static bool isBelow(const QString& path, const QString& nodePath);

private:
    void removeBelow(QStringList& set, const QString& nodePath);
    void writeSets();
    void writeKey(const QString& key, const QStringList& set);

    FolderSetsStore& m_store;
    Keys m_keys;
    QStringList m_include;
    QStringList m_exclude;
    std::vector<std::unique_ptr<PXFolderInfo>> m_roots;
    QList<QString> m_rootNames;
    QSet<const PXFolderInfo*> m_expanded;
    int m_writes = 0;
};
