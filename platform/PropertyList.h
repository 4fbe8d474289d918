#pragma once
// Property lists (binary and XML alike) read through libplist, and the bundle reader
// built on them. Callers see the top-level scalar values as text, the way the
// inspection uses them.
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

class PropertyList {
public:
    // The largest property list file read; anything bigger is taken as unreadable.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // Parses a binary or XML property list whose root is a dictionary. Absent for
    // anything else.
    static std::optional<PropertyList> fromData(const QByteArray& data);

    // Reads the regular file at `path` (its last component is not followed as a link).
    // Absent when it is missing, not a regular file, too big or not such a list.
    static std::optional<PropertyList> readFile(const QString& path);

    // The same for `components` below `folder`, no component followed as a link.
    static std::optional<PropertyList> readFileBelow(const QString& folder, const QStringList& components);

    // The top-level value under `key` as text: a string as it stands, an integer in
    // decimal, a real in its shortest decimal form, a boolean as "1" or "0". Absent for
    // a missing key and for dates, data, arrays and dictionaries.
    std::optional<QString> text(const QString& key) const;

    qsizetype size() const { return m_texts.size(); }

private:
    QHash<QString, QString> m_texts;
};

// The Info.plist of an application bundle, "<bundle>/Contents/Info.plist", read
// without passing through a symbolic link inside the bundle. A bundle whose Info.plist
// is missing or broken answers every key as absent.
class BundleInfo {
public:
    static BundleInfo read(const QString& bundlePath);

    const QString& bundlePath() const { return m_path; }
    bool hasInfo() const { return m_info.has_value(); }

    // Any top-level key, as PropertyList::text gives it; "CFBundleExecutable" only as
    // executableName() gives it.
    std::optional<QString> value(const QString& key) const;

    // "CFBundleExecutable", only when it is a single path component (no "/", not "."
    // or "..", not empty); otherwise absent, so it can never lead out of the bundle.
    std::optional<QString> executableName() const;

    // "CFBundleShortVersionString".
    std::optional<QString> shortVersion() const { return value(QStringLiteral("CFBundleShortVersionString")); }

    // "<bundle>/Contents/MacOS/<executable>", or empty without an executable name.
    QString executablePath() const;

    // The digest of the executable (lower-case hexadecimal), read only from a regular
    // file with no symbolic link between the bundle and it. Absent without an
    // executable name or when the file cannot be read that way.
    std::optional<QString> executableDigest(QCryptographicHash::Algorithm algorithm) const;

private:
    QString m_path;
    std::optional<PropertyList> m_info;
};

} // namespace platform
