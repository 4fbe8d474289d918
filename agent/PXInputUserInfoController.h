#pragma once
// The volume list of the user-information form, the file search and the font-search
// set-up, kept current while volumes are mounted and unmounted, and the names the user
// entered for a run. Lives on the GUI thread: mount and unmount notices arrive there.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// One volume of the list.
class PXVolumeInfoController {
public:
    QString volumeName;       // display name
    QString volumePathString; // "/" for the start-up volume, else the mount point
    QUrl volumePathURL;       // identifies the volume when it is unmounted
    bool On = false;
    bool isOn() const { return On; }
};

class PXInputUserInfoControllerDelegate {
public:
    virtual ~PXInputUserInfoControllerDelegate() = default;
    // After every change of the list (GUI thread).
    virtual void didVolumeValueChanged() = 0;
};

class PXInputUserInfoController {
public:
    // Builds the volume list and starts watching mounts.
    explicit PXInputUserInfoController(const QString& computerName);
    ~PXInputUserInfoController(); // stops watching
    PXInputUserInfoController(const PXInputUserInfoController&) = delete;
    PXInputUserInfoController& operator=(const PXInputUserInfoController&) = delete;

    unsigned long countOfVolumes() const;
    QString volumeNameWithIndex(unsigned long index) const;
    QString volumePathStringWithIndex(unsigned long index) const;
    QUrl volumePathURLWithIndex(unsigned long index) const;
    bool volumeSelected(unsigned long index) const;
    void setSelectVolume(bool on, unsigned long index);
    // The ticked volumes in list order (copies).
    QList<PXVolumeInfoController> selectedVolumes() const;
    // Stops watching mounts and forgets the delegate.
    void volumeMountRemoveObserver();
    // One look at the mounted volumes now, as the watcher's timer does every second.
    void pollVolumes();
    // A volume came: appended unticked with the mount point as its path, unfiltered.
    void mountNotification(const QString& volumeName, const QUrl& volumeURL, const QString& devicePath);
    // A volume went: the first record with that URL leaves the list.
    void unmountNotification(const QUrl& volumeURL);

    QString computerName() const { return m_computerName; }
    QString fileName, companyName, userName, PC_Type;
    QStringList files; // documents of a font-search run; empty otherwise

    // Not owned here; cleared by volumeMountRemoveObserver and the destructor.
    void setDelegate(PXInputUserInfoControllerDelegate* delegate) { m_delegate = delegate; }
    PXInputUserInfoControllerDelegate* delegate() const { return m_delegate; }

private:
    struct Watch;
    QString m_computerName;
    QList<PXVolumeInfoController> m_volumeInfos;
    PXInputUserInfoControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<Watch> m_watch;
};
