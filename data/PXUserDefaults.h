#pragma once
// The settings object of every deliverable: a process-wide singleton over the one
// settings domain that agent, console and updater share. It keeps an in-memory copy of
// the domain taken at first use, answers every read from that copy, and writes each
// change of a key back to the domain at once (only that key, so processes never undo
// each other). It also owns the folder layout, the data-file paths, the edition flag
// and the host identity summary.
//
// Every member is safe to call from any thread.
#include "data/HostIdentity.h"
#include "platform/FolderSetsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QThread;

class PXUserDefaults {
public:
    // ---- creation ---------------------------------------------------------------
    // The shared instance; the first call of a process creates it with the edition
    // flag YES.
    static PXUserDefaults* standardUserDefaults();
    // The shared instance; the first call of a process creates it with `isKivo`,
    // later calls ignore the flag.
    static PXUserDefaults* standardUserDefaultsWithisKivoVer(bool isKivo);
    // Puts a new, plainly made instance in place of the shared one; the in-memory copy,
    // the folders and the address jobs are left as they are. The old instance stays
    // alive, since callers may still hold it.
    static void resetStandardUserDefaults();

    // The fixed reverse-DNS name of the shared settings domain.
    static QString domainName();
    // The settings key that holds the address of the address-echo service
    // (answers the caller's public IPv4 address as text at the path "/ip"). Absent: the
    // build's default address; empty: no external-address request.
    static QString addressEchoURLKey();

    ~PXUserDefaults();
    PXUserDefaults(const PXUserDefaults&) = delete;
    PXUserDefaults& operator=(const PXUserDefaults&) = delete;

    // ---- host identity summary --------------------------------------------------
    // Sends the external-address request; a valid IPv4 answer is kept.
    void getOutIpAddress();
    // Builds the summary now and answers it (also left in the working text).
    QString getIpAddress();
    // The host's first plain IPv4 address; "IPv4 address not available" when none
    // qualifies; absent when the host lists no address.
    std::optional<QString> getIPAddress2();
    // HTTP GET of `url` with `body`, ended within 10 s; `completion` gets the body of a
    // 200 answer of at most 4 KiB, on the request's own thread (a longer answer is a
    // failed request); nothing else calls it. `sender` is unused.
    void sendRequest(const QString& url, const QString& body, const void* sender,
                     std::function<void(const QString&)> completion);
    // The interface scan.
    void refresh();
    // Parses the network-service order listing.
    static QList<hostid::NetworkService> deviceName(const QString& listing);
    // The kept summary; the first caller without one waits for the background job or
    // builds it; it is built once per instance.
    QString IPAddress();
    void setIPAddress(const QString& summary);
    static std::optional<QString> IPAddress2();

    // ---- folders and data files -------------------------------------------------
    QString checkOutPath() const;
    QString defaultPath() const;
    QString libraryPath() const;
    QString userCheckListFilePath() const;
    QString HRFFolderPath() const;
    QString RSTFolderPath() const;
    QString TLSFolderPath() const;
    QString tempHRFFolderPath() const;
    QString tempRSTFolderPath() const;
    QString tempTLSFolderPath() const;
    QString LOGSFolderPath() const;
    QString checkListFilePath() const;
    QString filterFilePath() const;
    QString editionFilePath() const;
    QString packageFilePath() const;
    QString windowPackageFilePath() const;
    QString verFilePath() const;
    QString fontListFilePath() const;

    // ---- generic access ---------------------------------------------------------
    // An invalid QVariant stands for "absent".
    QVariant objectForKey(const QString& key) const;
    void setObject(const QVariant& value, const QString& key); // an absent value removes the key
    // Several keys in one write of the domain (one disk sync on the GUI thread, not one
    // per key); only these keys are written back.
    void setObjects(const QVariantMap& values);
    void removeObjectForKey(const QString& key);
    // Key-value access, the same as objectForKey / setObject.
    QVariant valueForKey(const QString& key) const { return objectForKey(key); }
    void setValue(const QVariant& value, const QString& key) { setObject(value, key); }

    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<QUrl> URLForKey(const QString& key) const;
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    // The number the copy holds; 0 or NO for anything else (text is not converted).
    qint64 integerForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    void setInteger(qint64 value, const QString& key);
    void setFloat(float value, const QString& key);
    void setDouble(double value, const QString& key);
    void setBool(bool value, const QString& key);
    void setURL(const QUrl& value, const QString& key);
    // Every change is on disk when its setter returns; answers YES.
    bool synchronize();

    // ---- named settings ---------------------------------------------------------
    // Boolean keys: the getter reads whatever the copy holds as a boolean, so the
    // text "1" reads YES and an absent key NO.
    void setPrecisionInspect(bool on);
    bool precisionInspect() const;
    void setCloseAfterInspect(bool on);
    bool closeAgterInspect() const;
    void setRedundantProcessing(bool on);
    bool redundantProcessing() const;
    void setSearchFont(bool on);
    bool searchFont() const;
    void setUseHashCode(bool on);
    bool useHashCode() const;
    void setStartAtLaunch(bool on);
    bool startAtLaunch() const;
    void setSearchOnlyFont(bool on);
    bool searchOnlyFont() const;

    // Text and list keys: stored and answered unchanged.
    void setReguForm(const QVariant& value);
    QVariant reguForm() const;
    void setArea(const QVariant& value);
    QVariant area() const;
    void setLeadAgency(const QVariant& value);
    QVariant leadAgency() const;
    void setRegulator(const QVariant& value);
    QVariant regulator() const;
    void setSelectedPathArrInPrecisionInspect(const QVariant& paths);
    QVariant selectedPathArrInPrecisionInspect() const;
    void setfilterPathArrInPrecisionInspect(const QVariant& paths);
    QVariant filterPathArrInPrecisionInspect() const;

    void setUpdated(const QVariant& value);
    QVariant lastUpdateDate() const;
    void setWebScrutorIPAddress(const QVariant& value);
    QVariant webScrutorIPAddress() const;
    void setWebScrutorUserName(const QVariant& value);
    QVariant webScrutorUserName() const;
    void setWebScrutorDepartmentName(const QVariant& value);
    QVariant webScrutorDepartmentName() const;
    void setWebScrutorIPAddressTemp(const QVariant& value);
    QVariant webScrutorIPAddressTemp() const;
    void setWebScrutorUserNameTemp(const QVariant& value);
    QVariant webScrutorUserNameTemp() const;
    void setWebScrutorDepartmentNameTemp(const QVariant& value);
    QVariant webScrutorDepartmentNameTemp() const;
    void setWebScrutorForceScrutorTime(const QVariant& value);
    QVariant webScrutorForceScrutorTime() const;
    void setWebScrutorDateScrutorTime(const QVariant& value);
    QVariant webScrutorDateScrutorTime() const;
    void setExeFileDate(const QVariant& value);
    QVariant exeFileDate() const;

    bool isKivo() const { return m_isKivo.load(); }
    void setIsKivo(bool on) { m_isKivo.store(on); }

    // ---- tests only -------------------------------------------------------------
    // Stops and frees every instance and forgets the in-memory copy, so the next
    // creating call runs the first use again (reads the domain, makes the folders).
    static void resetForTesting();
    // Time-out of the external-address request and the summary's one wait for it.
    static void setAddressTimingsForTesting(int requestTimeoutMs, int answerWaitMs);
    static void resetAddressTimingsForTesting();
    // Replaces the build's default address-echo service (used while the setting is
    // absent); test programs set it empty so that no test can reach the Internet.
    static void setBuiltInAddressEchoURLForTesting(const QString& url);
    // The external address as kept (absent until a valid answer came).
    std::optional<QString> outIpAddressForTesting() const;
    // Blocks until the external-address request has finished or failed.
    void waitForOutIpRequestForTesting();

    // Stops and joins the address jobs (when the application object goes away).
    void stopWorkersForShutdown();

private:
    PXUserDefaults();
    static PXUserDefaults* create(std::optional<bool> isKivo);
    void startSummaryJob();
    bool startRequest(const QString& url, const QString& body, std::function<void(const QString&)> completion,
                      std::function<void()> onDone);
    void refreshLocked();
    void stopWorkers();
    void storeOutIpAnswer(const QString& answer);
    void finishOutIpRequest();
    QString buildSummaryLocked();
    QString checkOutSubfolder(const char* name) const;
    QString dataFilePath(const char* name) const;

    // Host identity working members; guarded by m_buildMutex.
    QString m_ipAddress;
    bool m_ipAddressSet = false;
    QString m_ipStr;
    QStringList m_adapterName;
    hostid::InterfaceTable m_allInterfaces;
    QString m_networkInformationInterfaceAddressKey;
    QList<hostid::NetworkService> m_deviceName;
    QList<hostid::AdapterAddress> m_addressArray;
    std::atomic<bool> m_isKivo{false};

    // The external address and its request; guarded by m_outMutex.
    std::optional<QString> m_outIpAddress;
    bool m_outRequestInFlight = false;
    mutable std::mutex m_outMutex;
    std::condition_variable m_outChanged;

    std::mutex m_buildMutex;
    std::mutex m_workerMutex;
    std::thread m_summaryJob;
    QList<QThread*> m_requests;
    QList<std::function<void()>> m_requestAborts;
    std::atomic<bool> m_stopping{false};
};

// The settings as the store of a folder outline's include and exclude sets.
class SettingsFolderSetsStore : public FolderSetsStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
};
