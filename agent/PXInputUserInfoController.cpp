/*
 * The constructor takes the watcher's first look at the mount table, filters it into the volume
 * list, ticks entries from the saved folder settings, and then starts the watcher. From then on
 * the mount and unmount signals add and remove records and tell the delegate. Callers address
 * volumes by position, so an index is good only until the list next changes. The signal handlers
 * capture this object, which is why watching has to end before it is destroyed.
 */
#include "agent/PXInputUserInfoController.h"

#include "data/PXUserDefaults.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"

#include <QDir>

#include <algorithm>

// Keeps the watcher's type out of the header, which only declares this struct.
struct PXInputUserInfoController::Watch {
    platform::VolumeWatcher watcher;
};

namespace {

bool onVolume(const QString& path, const QString& rootPath)
{
    // The added slash stops "/Volumes/A" from claiming "/Volumes/AB/x". With "/" as root only "/"
    // itself would match, so the start-up volume is handled separately.
    return path == rootPath || path.startsWith(rootPath + QLatin1Char('/'));
}

// Whether a volume joins the list: a fixed local disk of a Mac file system, anything
// removable and writable, or a network volume of the Mac's own protocol.
bool joinsList(const platform::VolumeInfo& info)
{
    // Lower-casing lets the type comparisons ignore how the system spells the name.
    const QString type = info.fileSystemType.toLower();
    // Being writable comes first: a read-only volume stays out even when it is removable or a
    // network volume.
    if (!info.writable)
        return false;
    if (info.removable)
        return true;
    if (type == QLatin1String("afpfs"))
        return true;
    return !info.unmountable && (type == QLatin1String("hfs") || type == QLatin1String("apfs"));
}

} // namespace

PXInputUserInfoController::PXInputUserInfoController(const QString& computerName)
    : m_computerName(computerName), m_watch(std::make_unique<Watch>())
{
    // The list and the watcher start from the same look at the mount table, so a
    // volume mounted meanwhile is reported rather than lost.
    const QList<platform::MountedVolume> volumes = m_watch->watcher.volumes();

    // The saved folders decide the first ticks; later changes by setSelectVolume stay in this
    // object.
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    QStringList folders;
    if (const std::optional<QVariantList> list = settings->arrayForKey(QStringLiteral("selectedFolderInfo"))) {
        for (const QVariant& v : *list)
            folders << v.toString();
    }
    const bool hasDetailSearch = settings->stringForKey(QStringLiteral("detailSearch")).has_value();
    // A folder on the start-up volume is one below no other mount point.
    const auto onStartupVolume = [&](const QString& folder) {
        return std::none_of(volumes.begin(), volumes.end(), [&](const platform::MountedVolume& v) {
            return v.rootPath != QLatin1String("/") && onVolume(QDir::cleanPath(folder), v.rootPath);
        });
    };

    for (const platform::MountedVolume& volume : volumes) {
        const QString path = volume.rootPath;
        const bool startup = path == QLatin1String("/");
        if (!startup) {
            // If the path's own mount point differs from the path, the information describes
            // another volume and must not be used for this one.
            const platform::VolumeInfo info = platform::volumeInfoForPath(path);
            // What cannot be read, or lies on another volume than its own, is left out.
            if (!info.found || QDir::cleanPath(info.mountPoint) != path || !joinsList(info))
                continue;
        }
        PXVolumeInfoController record;
        record.volumeName = volume.name;
        record.volumePathString = path;
        record.volumePathURL = QUrl::fromLocalFile(path);
        if (startup) {
            // Without saved folders the start-up volume is ticked by default. Otherwise it needs
            // an entry that contains a slash and lies below none of the other mount points.
            record.On = folders.isEmpty()
                || std::any_of(folders.begin(), folders.end(), [&](const QString& f) {
                       return f.contains(QLatin1Char('/')) && onStartupVolume(f);
                   });
        } else {
            // Other volumes are ticked only if the detailSearch setting exists, whatever its
            // value, and a saved folder contains the mount point.
            record.On = hasDetailSearch && std::any_of(folders.begin(), folders.end(),
                                                        [&](const QString& f) { return f.contains(path); });
        }
        m_volumeInfos.append(record);
    }

    // Both signals are connected before start(), so the first notice already finds its handler.
    QObject::connect(&m_watch->watcher, &platform::VolumeWatcher::volumeMounted, &m_watch->watcher,
                     [this](const platform::MountedVolume& v) {
                         mountNotification(v.name, QUrl::fromLocalFile(v.rootPath), v.rootPath);
                     });
    QObject::connect(&m_watch->watcher, &platform::VolumeWatcher::volumeUnmounted, &m_watch->watcher,
                     [this](const platform::MountedVolume& v) { unmountNotification(QUrl::fromLocalFile(v.rootPath)); });
    m_watch->watcher.start();
}

PXInputUserInfoController::~PXInputUserInfoController()
{
    // Ends the callbacks into this object before its members are destroyed.
    volumeMountRemoveObserver();
}

unsigned long PXInputUserInfoController::countOfVolumes() const
{
    return static_cast<unsigned long>(m_volumeInfos.size());
}

QString PXInputUserInfoController::volumeNameWithIndex(unsigned long index) const
{
    // The index must be below countOfVolumes(); at() does no fallback for one past the end. The
    // same holds for the other accessors that take an index.
    return m_volumeInfos.at(qsizetype(index)).volumeName;
}

QString PXInputUserInfoController::volumePathStringWithIndex(unsigned long index) const
{
    return m_volumeInfos.at(qsizetype(index)).volumePathString;
}

QUrl PXInputUserInfoController::volumePathURLWithIndex(unsigned long index) const
{
    return m_volumeInfos.at(qsizetype(index)).volumePathURL;
}

bool PXInputUserInfoController::volumeSelected(unsigned long index) const
{
    return m_volumeInfos.at(qsizetype(index)).isOn();
}

void PXInputUserInfoController::setSelectVolume(bool on, unsigned long index)
{
    m_volumeInfos[qsizetype(index)].On = on;
}

QList<PXVolumeInfoController> PXInputUserInfoController::selectedVolumes() const
{
    QList<PXVolumeInfoController> out;
    for (const PXVolumeInfoController& v : m_volumeInfos) {
        if (v.isOn())
            out.append(v);
    }
    return out;
}

void PXInputUserInfoController::volumeMountRemoveObserver()
{
    // Stopping ends the polling and disconnecting removes the handlers that hold this object's
    // address. A second call does no harm, since both steps then find nothing left to do.
    if (m_watch) {
        m_watch->watcher.stop();
        QObject::disconnect(&m_watch->watcher, nullptr, nullptr, nullptr);
    }
    m_delegate = nullptr;
}

void PXInputUserInfoController::pollVolumes()
{
    // Once watching has been stopped, a poll does nothing.
    if (m_watch && m_watch->watcher.isActive())
        m_watch->watcher.poll();
}

void PXInputUserInfoController::mountNotification(const QString& volumeName, const QUrl& volumeURL,
                                                  const QString& devicePath)
{
    PXVolumeInfoController record;
    record.volumeName = volumeName;
    record.volumePathString = devicePath;
    record.volumePathURL = volumeURL;
    m_volumeInfos.append(record);
    if (m_delegate)
        m_delegate->didVolumeValueChanged();
}

void PXInputUserInfoController::unmountNotification(const QUrl& volumeURL)
{
    // The comparison works because both the constructor and the mount handler build the URL from
    // the root path with fromLocalFile.
    const auto it = std::find_if(m_volumeInfos.begin(), m_volumeInfos.end(),
                                 [&](const PXVolumeInfoController& v) { return v.volumePathURL == volumeURL; });
    if (it != m_volumeInfos.end())
        m_volumeInfos.erase(it);
    // The delegate is told even when no record had that URL, as for a volume the constructor had
    // filtered out.
    if (m_delegate)
        m_delegate->didVolumeValueChanged();
}
