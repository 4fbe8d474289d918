/*
 * Turns a bundle or font number into a path and contents, so the same counts lay out the same tree
 * on each run. generate() drives the rest: it asks the naming helpers for each path, cuts the file
 * contents from one shared noise buffer and stops at the first failed write, leaving earlier files
 * in place. The helpers keep no state, so other code can recompute a bundle's name, version or
 * path from its number alone.
 */
#pragma once
// The generated volume the inspection benchmarks walk: application bundles (half with a
// binary Info.plist, executables 16-64 KiB, each differing in its first bytes and its
// length) and font files; and the timing helpers they share.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <plist/plist.h>
#include <random>

namespace benchvolume {

inline bool writeBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A directory that could not be made surfaces here as a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QString appName(int i)
{
    return QStringLiteral("App%1").arg(i, 5, 10, QLatin1Char('0'));
}

inline QString appVersion(int i)
{
    // Bundle 20 gets 4.0.2: 20 % 17 + 1, 20 % 5, 20 % 3. Versions repeat every 255 bundles.
    return QStringLiteral("%1.%2.%3").arg(i % 17 + 1).arg(i % 5).arg(i % 3);
}

inline QByteArray infoPlist(int i, bool binary)
{
    plist_t dict = plist_new_dict();
    const QByteArray name = appName(i).toUtf8();
    plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string(name.constData()));
    plist_dict_set_item(dict, "CFBundleName", plist_new_string(name.constData()));
    plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string(appVersion(i).toUtf8().constData()));
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(("com.example." + name).constData()));
    plist_dict_set_item(dict, "NSHumanReadableCopyright", plist_new_string("Copyright \xC2\xA9 2024 Example"));
    plist_dict_set_item(dict, "CFBundleVersion", plist_new_uint(uint64_t(i)));
    char* out = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(dict, &out, &length);
    else
        plist_to_xml(dict, &out, &length);
    // Copies the bytes, so libplist's buffer can be released by the call matching its format.
    QByteArray data(out, qsizetype(length));
    if (binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    // The dictionary owns the values set into it; this frees them all.
    plist_free(dict);
    return data;
}

inline QString bundlePath(const QString& root, int i)
{
    // Bundle 57 lands in Group07/Sub1/App00057.app. Folders recur every 200 bundles; the name
    // keeps paths distinct.
    return QStringLiteral("%1/Applications/Group%2/Sub%3/%4.app")
        .arg(root).arg(i % 50, 2, 10, QLatin1Char('0')).arg((i / 50) % 4).arg(appName(i));
}

// Writes the volume below root; adds the SHA-1 of every executable to digests when given.
inline bool generate(const QString& root, int bundles, int fonts, QStringList* digests = nullptr)
{
    // The fixed seed makes noise and sizes repeatable, keeping runs comparable.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> exeSize(16 * 1024, 64 * 1024);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = char(rng());
    for (int i = 0; i < bundles; ++i) {
        const QString bundle = bundlePath(root, i);
        QByteArray exe = noise.left(exeSize(rng));
        // Without this number, two executables of equal length would share a digest. data()
        // detaches first, so noise stays unchanged.
        std::memcpy(exe.data(), &i, sizeof i);
        if (!writeBytes(bundle + "/Contents/Info.plist", infoPlist(i, i % 2 == 1))
            || !writeBytes(bundle + "/Contents/MacOS/" + appName(i), exe)
            || !writeBytes(bundle + "/Contents/Resources/AppIcon.icns", noise.left(1024))
            || !writeBytes(bundle + "/Contents/PkgInfo", "APPL????"))
            return false;
        // Appended in bundle order: entry i belongs to bundle i.
        if (digests)
            *digests << QString::fromLatin1(QCryptographicHash::hash(exe, QCryptographicHash::Sha1).toHex());
    }
    const char* extensions[] = {"ttf", "otf", "ttc", "fon"};
    for (int i = 0; i < fonts; ++i) {
        // Font 45 becomes Family5/Font0045.otf; only paths differ, since every font holds the same
        // 4096 bytes.
        const QString path = QStringLiteral("%1/Library/Fonts/Family%2/Font%3.%4")
                                 .arg(root).arg(i % 20).arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(extensions[i % 4]));
        if (!writeBytes(path, noise.left(4096)))
            return false;
    }
    return true;
}

inline double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Best of three runs, in milliseconds; found is what the last run answered.
inline double best(const std::function<qsizetype()>& run, qsizetype* found)
{
    // Larger than any real timing, so the first round always replaces it.
    double fastest = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        *found = run();
        fastest = std::min(fastest, ms(t));
    }
    return fastest;
}

} // namespace benchvolume
