#pragma once
// What the data-file benchmarks share: the plain reading that their baselines do (read
// the file whole, unscramble it, decode it as one text and cut it into lines), and
// running one measurement in a child process of its own, so that each figure's peak
// resident memory is its own.
#include "data/CommonLib.h"
#include "platform/KoreanMacCodec.h"

#include "BenchHrfPool.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace benchfile {

// The key, recovered through the product's scrambler: a zero buffer scrambled is the
// key reversed.
inline const QByteArray& scramblerKey()
{
    static const QByteArray key = [] {
        QByteArray zeros(16, '\0');
        CommonLib::Encrypt(reinterpret_cast<unsigned char*>(zeros.data()), 16);
        std::reverse(zeros.begin(), zeros.end());
        return zeros;
    }();
    return key;
}

// The file read whole and unscrambled.
inline std::optional<QByteArray> readPlain(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    std::reverse(bytes.begin(), bytes.end());
    const QByteArray& key = scramblerKey();
    char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = char(p[i] ^ key[i % 16]);
    return bytes;
}

// The text of a plain file cut into lines (LF or CR LF; an unterminated last line dropped).
inline std::vector<QStringView> lines(QStringView text)
{
    std::vector<QStringView> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(u'\n', from);
        if (lf < 0)
            return out;
        qsizetype end = lf;
        if (end > from && text.at(end - 1) == u'\r')
            --end;
        out.push_back(text.mid(from, end - from));
        from = lf + 1;
    }
}

// The values of a line, as views.
inline void split(QStringView line, std::vector<QStringView>& values)
{
    values.clear();
    qsizetype from = 0;
    for (;;) {
        const qsizetype tab = line.indexOf(u'\t', from);
        if (tab < 0) {
            values.push_back(line.mid(from));
            return;
        }
        values.push_back(line.mid(from, tab - from));
        from = tab + 1;
    }
}

// The text scrambled and written with one plain write.
inline bool writeScrambled(const QString& path, const QString& text)
{
    QByteArray bytes = platform::encodeKoreanMac(text);
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using benchhrf::peakMiB;

// Figures a child prints as "name=value" words on one line.
using Figures = QHash<QString, double>;

inline void printFigures(const Figures& f)
{
    QStringList words;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        words << QStringLiteral("%1=%2").arg(it.key()).arg(it.value(), 0, 'f', 3);
    std::printf("%s\n", qPrintable(words.join(u' ')));
}

// Runs this program again with "--child" and the arguments; its figures, or none.
inline std::optional<Figures> runChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed (exit %d)\n", qPrintable(args.join(u' ')), p.exitCode());
        return std::nullopt;
    }
    Figures f;
    const QStringList words = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ', Qt::SkipEmptyParts);
    for (const QString& w : words) {
        const qsizetype eq = w.indexOf(u'=');
        if (eq > 0)
            f.insert(w.left(eq), w.mid(eq + 1).toDouble());
    }
    return f;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace benchfile
