/*
 * Turns the top-level scalars of a property list into a table of texts and answers questions about
 * a bundle from that table. Both file readers open a descriptor and pass it through fromFd() to
 * fromData(), which does the parsing. The libplist tree is freed when fromData() returns, so later
 * lookups touch only the copied texts. BundleInfo::read() keeps the result even when it is absent,
 * and the executable's name is checked again each time it is asked for.
 */
#include "platform/PropertyList.h"

#include "platform/FileDigest.h"
#include "platform/NoFollowFile.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <plist/plist.h>

namespace platform {

namespace {

// For roots and copies only: a value taken out of a dictionary still belongs to its root and would
// be freed twice.
struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder()
    {
        if (node)
            plist_free(node);
    }
};

// libplist keeps integers as 64-bit patterns; one above the signed range is either a
// large unsigned value or a negative one, which only its own writer can tell apart.
QString integerText(plist_t node)
{
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    // Up to 2^63 - 1 the signed and unsigned readings agree, so the XML detour is left to larger
    // patterns.
    if (raw <= uint64_t(std::numeric_limits<int64_t>::max()))
        return QString::number(raw);
    // The node is copied out of its tree so that the XML holds this one integer and no other.
    PlistHolder copy{plist_copy(node)};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(copy.node, &xml, &length);
    // The XML writer prints the sign: with all 64 bits set, a negative node shows "<integer>-1"
    // and gives "-1", an unsigned one gives "18446744073709551615".
    const bool negative = xml && std::strstr(xml, "<integer>-") != nullptr;
    if (xml)
        plist_to_xml_free(xml);
    return negative ? QString::number(int64_t(raw)) : QString::number(raw);
}

std::optional<QString> scalarText(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (!text)
            return QString();
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_UINT:
        return integerText(node);
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }
    // fromData() leaves such a key out of the table, so size() does not count it either.
    default:
        return std::nullopt;
    }
}

std::optional<PropertyList> fromFd(const UniqueFd& fd)
{
    if (!fd.isValid())
        return std::nullopt;
    const std::optional<QByteArray> data = readWhole(fd.get(), PropertyList::kMaxFileSize);
    if (!data)
        return std::nullopt;
    return PropertyList::fromData(*data);
}

} // namespace

std::optional<PropertyList> PropertyList::fromData(const QByteArray& data)
{
    // The upper bound, 16777216 bytes, also keeps the cast to uint32_t below from cutting the
    // length.
    if (data.isEmpty() || data.size() > kMaxFileSize)
        return std::nullopt;
    PlistHolder root;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root.node);
    if (!root.node || plist_get_node_type(root.node) != PLIST_DICT)
        return std::nullopt;

    PropertyList list;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root.node, &it);
    if (!it)
        return list;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.node, it, &key, &value);
        if (!key)
            break;
        if (value) {
            if (std::optional<QString> text = scalarText(value))
                list.m_texts.insert(QString::fromUtf8(key), *text);
        }
        // The iterator hands out an allocated copy of the key, while the value stays owned by the
        // root.
        std::free(key);
    }
    std::free(it);
    return list;
}

std::optional<PropertyList> PropertyList::readFile(const QString& path)
{
    return fromFd(openRegularFile(path));
}

std::optional<PropertyList> PropertyList::readFileBelow(const QString& folder, const QStringList& components)
{
    return fromFd(openRegularFileBelow(folder, components));
}

std::optional<QString> PropertyList::text(const QString& key) const
{
    const auto it = m_texts.constFind(key);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

BundleInfo BundleInfo::read(const QString& bundlePath)
{
    BundleInfo info;
    info.m_path = bundlePath;
    info.m_info = PropertyList::readFileBelow(bundlePath, {QStringLiteral("Contents"), QStringLiteral("Info.plist")});
    return info;
}

std::optional<QString> BundleInfo::value(const QString& key) const
{
    // Sent through the name check, so that a value such as "../x" comes back as absent here too.
    if (key == QLatin1String("CFBundleExecutable"))
        return executableName();
    if (!m_info)
        return std::nullopt;
    return m_info->text(key);
}

std::optional<QString> BundleInfo::executableName() const
{
    if (!m_info)
        return std::nullopt;
    std::optional<QString> name = m_info->text(QStringLiteral("CFBundleExecutable"));
    if (!name || !isSinglePathComponent(*name))
        return std::nullopt;
    return name;
}

QString BundleInfo::executablePath() const
{
    const std::optional<QString> name = executableName();
    if (!name)
        return QString();
    // Only text is joined; the disk is not asked whether the file exists.
    return m_path + QLatin1String("/Contents/MacOS/") + *name;
}

std::optional<QString> BundleInfo::executableDigest(QCryptographicHash::Algorithm algorithm) const
{
    const std::optional<QString> name = executableName();
    if (!name)
        return std::nullopt;
    return fileDigestBelow(m_path, {QStringLiteral("Contents"), QStringLiteral("MacOS"), *name}, algorithm);
}

} // namespace platform
