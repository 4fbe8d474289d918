#pragma once
// One persistent settings domain: a file named after a fixed reverse-DNS identifier in
// the XDG config home, shared by every process of the system.
//
// Values keep their kind across processes (text, boolean, integer, floating point,
// list, dictionary, byte buffer, URL, date), which the typed getters of the settings
// object rely on. A change re-reads the file, changes only its own keys and replaces
// the file atomically, all under a lock file, so processes that change different keys
// never undo each other.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

class SettingsDomain {
public:
    explicit SettingsDomain(const QString& name);
    // The same domain kept in another folder (tests that share one between processes).
    SettingsDomain(const QString& name, const QString& folder);

    QString name() const { return m_name; }
    QString filePath() const { return m_path; }

    // The whole domain as stored now; an absent or unreadable file gives an empty map.
    QVariantMap readAll() const;

    // Each of these runs one locked read-modify-write cycle and answers whether the
    // file was written. A failure is logged (with the file name only) and leaves the
    // file as it was. An invalid value removes the key.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    bool update(const QVariantMap& changes, const QStringList& removals = {});

    // The file format, exposed for tests.
    static QByteArray encode(const QVariantMap& values);
    static std::optional<QVariantMap> decode(const QByteArray& bytes);

    // How long a writer waits for another's lock before giving up.
    static constexpr int kLockTimeoutMs = 10000;

private:
    QString m_name;
    QString m_path;
};

} // namespace platform
