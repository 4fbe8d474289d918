// Dates, file information, folder creation, the system version text and the
// accent folding of CommonLib. The scrambler and line splitter live elsewhere.
#include "data/CommonLib.h"
#include "data/CommonLibDates.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// ---- dates and file information ---------------------------------------------------

enum class FileTime { Birth, Access };

// Seconds since the epoch of the file's birth (modification time where the file
// system keeps none) or last access; nothing when the path cannot be examined.
std::optional<qint64> fileTime(const QString& path, FileTime which)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct statx sx {};
    if (statx(AT_FDCWD, native.constData(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &sx) != 0)
        return std::nullopt;
    if (which == FileTime::Access)
        return (sx.stx_mask & STATX_ATIME) ? std::optional<qint64>(sx.stx_atime.tv_sec) : std::nullopt;
    if (sx.stx_mask & STATX_BTIME)
        return sx.stx_btime.tv_sec;
    if (sx.stx_mask & STATX_MTIME)
        return sx.stx_mtime.tv_sec;
    return std::nullopt;
}

QString stamp(const QDateTime& t, const char* format)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf(format, d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

QString fileStamp(const QString& path, FileTime which, QString (*text)(const QDateTime&))
{
    const auto secs = fileTime(path, which);
    if (!secs)
        return QString();
    return text(QDateTime::fromSecsSinceEpoch(*secs));
}

// Reads 1 to maxDigits decimal digits (at least minDigits) at pos.
bool readNumber(const QString& text, qsizetype& pos, int minDigits, int maxDigits, int& value)
{
    int n = 0;
    value = 0;
    while (pos < text.size() && n < maxDigits && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
        value = value * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

bool expect(const QString& text, qsizetype& pos, char16_t c)
{
    if (pos < text.size() && text.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

// ---- accent folding -------------------------------------------------------------------

struct FoldRule {
    const char16_t* find;
    const char16_t* replacement;
};

// Applied in this order; the order decides which case a case-insensitive match yields.
constexpr FoldRule kFoldRules[] = {
    {u"\u00A6", u"|"},               // 1 ¦
    {u"\u00AF", u"?"},               // 2 ¯
    {u"\u00B5", u"\u03BC"},          // 3 µ
    {u"\u00BC", u""},                // 4 ¼
    {u"\u00BD", u""},                // 5 ½
    {u"\u00BE", u""},                // 6 ¾
    {u"\u00C0", u"A"},               // 7 À
    {u"\u00C1", u"A"},               // 8 Á
    {u"\u00C2", u"A"},               // 9 Â
    {u"\u00C3", u"A"},               // 10 Ã
    {u"\u00C4", u"A"},               // 11 Ä
    {u"\u00C7", u"C"},               // 12 Ç
    {u"\u00C8", u"E"},               // 13 È
    {u"\u00C9", u"E"},               // 14 É
    {u"\u00CA", u"E"},               // 15 Ê
    {u"\u00CB", u"E"},               // 16 Ë
    {u"\u00CC", u"I"},               // 17 Ì
    {u"\u00CD", u"I"},               // 18 Í
    {u"\u00CE", u"I"},               // 19 Î
    {u"\u00CF", u"I"},               // 20 Ï
    {u"\u00D1", u"N"},               // 21 Ñ
    {u"\u00D2", u"O"},               // 22 Ò
    {u"\u00D3", u"O"},               // 23 Ó
    {u"\u00D4", u"O"},               // 24 Ô
    {u"\u00D5", u"O"},               // 25 Õ
    {u"\u00D6", u"O"},               // 26 Ö
    {u"\u00D9", u"U"},               // 27 Ù
    {u"\u00DA", u"U"},               // 28 Ú
    {u"\u00DB", u"U"},               // 29 Û
    {u"\u00DC", u"U"},               // 30 Ü
    {u"\u00DD", u"Y"},               // 31 Ý
    {u"\u00E0", u"a"},               // 32 à
    {u"\u00E1", u"a"},               // 33 á
    {u"\u00E2", u"a"},               // 34 â
    {u"\u00E3", u"a"},               // 35 ã
    {u"\u00E4", u"a"},               // 36 ä
    {u"\u00E5", u"a"},               // 37 å
    {u"\u00E7", u"c"},               // 38 ç
    {u"\u00E8", u"e"},               // 39 è
    {u"\u00E9", u"e"},               // 40 é
    {u"\u00EA", u"e"},               // 41 ê
    {u"\u00EB", u"e"},               // 42 ë
    {u"\u00EC", u"i"},               // 43 ì
    {u"\u00ED", u"i"},               // 44 í
    {u"\u00EE", u"i"},               // 45 î
    {u"\u00EF", u"i"},               // 46 ï
    {u"\u00F1", u"n"},               // 47 ñ
    {u"\u00F2", u"o"},               // 48 ò
    {u"\u00F3", u"o"},               // 49 ó
    {u"\u00F4", u"o"},               // 50 ô
    {u"\u00F5", u"o"},               // 51 õ
    {u"\u00F6", u"o"},               // 52 ö
    {u"\u00F9", u"u"},               // 53 ù
    {u"\u00FA", u"u"},               // 54 ú
    {u"\u00FB", u"u"},               // 55 û
    {u"\u00FC", u"u"},               // 56 ü
    {u"\u00FD", u"y"},               // 57 ý
    {u"\u00FF", u"y"},               // 58 ÿ
    {u"\u01CD", u"A"},               // 59 Ǎ
    {u"\u0226", u"A"},               // 60 Ȧ
    {u"\u00C5", u"A"},               // 61 Å
    {u"\u0100", u"A"},               // 62 Ā
    {u"\u0104", u"A"},               // 63 Ą
    {u"\u0102", u"A"},               // 64 Ă
    {u"\u01CE", u"a"},               // 65 ǎ
    {u"\u0227", u"a"},               // 66 ȧ
    {u"\u0101", u"a"},               // 67 ā
    {u"\u0105", u"a"},               // 68 ą
    {u"\u0103", u"a"},               // 69 ă
    {u"\u0106", u"C"},               // 70 Ć
    {u"\u0108", u"C"},               // 71 Ĉ
    {u"\u010C", u"C"},               // 72 Č
    {u"\u010A", u"C"},               // 73 Ċ
    {u"\u0107", u"c"},               // 74 ć
    {u"\u0109", u"c"},               // 75 ĉ
    {u"\u010D", u"c"},               // 76 č
    {u"\u010B", u"c"},               // 77 ċ
    {u"\u010E", u"D"},               // 78 Ď
    {u"\u1E10", u"D"},               // 79 Ḑ
    {u"\u010F", u"d"},               // 80 ď
    {u"\u1E11", u"d"},               // 81 ḑ
    {u"\u011A", u"E"},               // 82 Ě
    {u"\u0112", u"E"},               // 83 Ē
    {u"\u0118", u"E"},               // 84 Ę
    {u"\u1EBC", u"E"},               // 85 Ẽ
    {u"\u0116", u"E"},               // 86 Ė
    {u"\u011B", u"e"},               // 87 ě
    {u"\u0113", u"e"},               // 88 ē
    {u"\u0119", u"e"},               // 89 ę
    {u"\u0117", u"e"},               // 90 ė
    {u"\u1EBD", u"e"},               // 91 ẽ
    {u"\u011C", u"G"},               // 92 Ĝ
    {u"\u01F4", u"G"},               // 93 Ǵ
    {u"\u01E6", u"G"},               // 94 Ǧ
    {u"\u0122", u"G"},               // 95 Ģ
    {u"\u011E", u"G"},               // 96 Ğ
    {u"\u011D", u"g"},               // 97 ĝ
    {u"\u01F5", u"g"},               // 98 ǵ
    {u"\u01E7", u"g"},               // 99 ǧ
    {u"\u0123", u"g"},               // 100 ģ
    {u"\u011F", u"g"},               // 101 ğ
    {u"\u021E", u"H"},               // 102 Ȟ
    {u"\u0124", u"H"},               // 103 Ĥ
    {u"\u021F", u"h"},               // 104 ȟ
    {u"\u0125", u"h"},               // 105 ĥ
    {u"\u012A", u"I"},               // 106 Ī
    {u"\u012E", u"I"},               // 107 Į
    {u"\u01CF", u"I"},               // 108 Ǐ
    {u"\u0128", u"I"},               // 109 Ĩ
    {u"\u0130", u"I"},               // 110 İ
    {u"\u0197", u"I"},               // 111 Ɨ
    {u"\u012B", u"i"},               // 112 ī
    {u"\u012F", u"i"},               // 113 į
    {u"\u01D0", u"i"},               // 114 ǐ
    {u"\u0129", u"i"},               // 115 ĩ
    {u"\u0268", u"i"},               // 116 ɨ
    {u"\u0131", u"i"},               // 117 ı
    {u"\u0134", u"J"},               // 118 Ĵ
    {u"\u0135", u"j"},               // 119 ĵ
    {u"\u01E8", u"K"},               // 120 Ǩ
    {u"\u1E30", u"K"},               // 121 Ḱ
    {u"\u0136", u"K"},               // 122 Ķ
    {u"\u01E9", u"k"},               // 123 ǩ
    {u"\u1E31", u"k"},               // 124 ḱ
    {u"\u0137", u"k"},               // 125 ķ
    {u"\u0139", u"L"},               // 126 Ĺ
    {u"\u013B", u"L"},               // 127 Ļ
    {u"\u0141", u"L"},               // 128 Ł
    {u"\u013A", u"l"},               // 129 ĺ
    {u"\u013C", u"l"},               // 130 ļ
    {u"\u0142", u"l"},               // 131 ł
    {u"\u1E3E", u"M"},               // 132 Ḿ
    {u"\u1E3F", u"m"},               // 133 ḿ
    {u"\u0147", u"N"},               // 134 Ň
    {u"\u0143", u"N"},               // 135 Ń
    {u"\u0145", u"N"},               // 136 Ņ
    {u"\u0148", u"n"},               // 137 ň
    {u"\u0144", u"n"},               // 138 ń
    {u"\u0146", u"n"},               // 139 ņ
    {u"\u01D1", u"O"},               // 140 Ǒ
    {u"\u0150", u"O"},               // 141 Ő
    {u"\u00D8", u"O"},               // 142 Ø
    {u"\u014C", u"O"},               // 143 Ō
    {u"\u01EA", u"O"},               // 144 Ǫ
    {u"\u01D2", u"o"},               // 145 ǒ
    {u"\u0151", u"o"},               // 146 ő
    {u"\u00F8", u"o"},               // 147 ø
    {u"\u014D", u"o"},               // 148 ō
    {u"\u01EB", u"o"},               // 149 ǫ
    {u"\u0158", u"R"},               // 150 Ř
    {u"\u0154", u"R"},               // 151 Ŕ
    {u"\u0212", u"R"},               // 152 Ȓ
    {u"\u0159", u"r"},               // 153 ř
    {u"\u0155", u"r"},               // 154 ŕ
    {u"\u0213", u"r"},               // 155 ȓ
    {u"\u015E", u"S"},               // 156 Ş
    {u"\u015A", u"S"},               // 157 Ś
    {u"\u0160", u"S"},               // 158 Š
    {u"\u0218", u"S"},               // 159 Ș
    {u"\u015C", u"S"},               // 160 Ŝ
    {u"\u015F", u"s"},               // 161 ş
    {u"\u015B", u"s"},               // 162 ś
    {u"\u0161", u"s"},               // 163 š
    {u"\u0219", u"s"},               // 164 ș
    {u"\u015D", u"s"},               // 165 ŝ
    {u"\u0164", u"T"},               // 166 Ť
    {u"\u021A", u"T"},               // 167 Ț
    {u"\u0166", u"T"},               // 168 Ŧ
    {u"\u0165", u"t"},               // 169 ť
    {u"\u021B", u"t"},               // 170 ț
    {u"\u0167", u"t"},               // 171 ŧ
    {u"\u016C", u"U"},               // 172 Ŭ
    {u"\u016A", u"U"},               // 173 Ū
    {u"\u01D3", u"U"},               // 174 Ǔ
    {u"\u0172", u"U"},               // 175 Ų
    {u"\u016E", u"U"},               // 176 Ů
    {u"\u0170", u"U"},               // 177 Ű
    {u"\u0168", u"U"},               // 178 Ũ
    {u"\u016D", u"u"},               // 179 ŭ
    {u"\u016B", u"u"},               // 180 ū
    {u"\u01D4", u"u"},               // 181 ǔ
    {u"\u0173", u"u"},               // 182 ų
    {u"\u016F", u"u"},               // 183 ů
    {u"\u0171", u"u"},               // 184 ű
    {u"\u0169", u"u"},               // 185 ũ
    {u"\u1E7C", u"V"},               // 186 Ṽ
    {u"\u1E7D", u"v"},               // 187 ṽ
    {u"\u1E82", u"W"},               // 188 Ẃ
    {u"\u1E83", u"w"},               // 189 ẃ
    {u"\u1E8A", u"X"},               // 190 Ẋ
    {u"\u1E8B", u"x"},               // 191 ẋ
    {u"\u0232", u"Y"},               // 192 Ȳ
    {u"\u1EF8", u"Y"},               // 193 Ỹ
    {u"\u0233", u"y"},               // 194 ȳ
    {u"\u1EF9", u"y"},               // 195 ỹ
    {u"\u017D", u"Z"},               // 196 Ž
    {u"\u0179", u"Z"},               // 197 Ź
    {u"\u017E", u"z"},               // 198 ž
    {u"\u017A", u"z"},               // 199 ź
    {u"G\u0303", u"G"},              // 200 G̃
    {u"g\u0303", u"g"},              // 201 g̃
    {u"H\u0331", u"H"},              // 202 H̱
    {u"\u1E96", u"h"},               // 203 ẖ
    {u"J\u030C", u"J"},              // 204 J̌
    {u"\u01F0", u"j"},               // 205 ǰ
    {u"N\u0308", u"N"},              // 206 N̈
    {u"n\u0308", u"n"},              // 207 n̈
    {u"T\u0308", u"T"},              // 208 T̈
    {u"\u1E97", u"t"},               // 209 ẗ
};
static_assert(std::size(kFoldRules) == 209);

// A "cluster" is one starter with the combining marks that follow it; every find text
// of the list is one such cluster, and every replacement is plain text that no later
// rule finds, so applying the rules one after the other equals replacing each
// cluster by the first rule that matches it whole.
class Folder {
public:
    explicit Folder(bool ignoreCase) : m_ignoreCase(ignoreCase)
    {
        // Keys of every rule; the first rule wins a shared key.
        for (int i = 0; i < int(std::size(kFoldRules)); ++i) {
            const QString key = keyOf(QString::fromUtf16(kFoldRules[i].find));
            if (!m_byKey.contains(key))
                m_byKey.insert(key, i);
        }
        // Characters outside ASCII that occur in some key: a text without any
        // character leading to one of them cannot match.
        std::array<bool, 0x10000> inKeys {};
        for (auto it = m_byKey.cbegin(); it != m_byKey.cend(); ++it)
            for (QChar c : it.key())
                if (c.unicode() >= 0x80)
                    inKeys[c.unicode()] = true;
        m_single.assign(0x10000, -1);
        m_relevant.assign(0x10000, false);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            const QString key = keyOf(QString(QChar(char16_t(c))));
            for (QChar k : key)
                if (k.unicode() >= 0x80 && inKeys[k.unicode()])
                    m_relevant[c] = true;
            if (m_relevant[c]) {
                const auto found = m_byKey.constFind(key);
                if (found != m_byKey.cend())
                    m_single[c] = qint16(found.value());
            }
        }
    }

    QString fold(const QString& text) const
    {
        const qsizetype n = text.size();
        qsizetype first = 0;
        while (first < n && !m_relevant[text.at(first).unicode()])
            ++first;
        if (first == n)
            return text;

        // Start at the cluster that holds the first relevant character.
        qsizetype start = first;
        while (start > 0 && combiningClassAt(text, start) != 0)
            start = previousCodePoint(text, start);

        QString out;
        out.reserve(n);
        out.append(QStringView(text).left(start));
        qsizetype pos = start;
        while (pos < n) {
            qsizetype end = nextCodePoint(text, pos);
            while (end < n && combiningClassAt(text, end) != 0)
                end = nextCodePoint(text, end);
            const QStringView cluster = QStringView(text).mid(pos, end - pos);
            int rule = -1;
            if (cluster.size() == 1) {
                rule = m_single[cluster.at(0).unicode()];
            } else if (anyRelevant(cluster)) {
                const auto found = m_byKey.constFind(keyOf(cluster.toString()));
                if (found != m_byKey.cend())
                    rule = found.value();
            }
            if (rule >= 0)
                out.append(QStringView(kFoldRules[rule].replacement));
            else
                out.append(cluster);
            pos = end;
        }
        return out;
    }

private:
    QString keyOf(const QString& s) const
    {
        QString d = s.normalized(QString::NormalizationForm_D);
        if (m_ignoreCase)
            d = d.toCaseFolded().normalized(QString::NormalizationForm_D);
        return d;
    }

    bool anyRelevant(QStringView s) const
    {
        for (QChar c : s)
            if (m_relevant[c.unicode()])
                return true;
        return false;
    }

    static qsizetype nextCodePoint(const QString& s, qsizetype i)
    {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            return i + 2;
        return i + 1;
    }

    static qsizetype previousCodePoint(const QString& s, qsizetype i)
    {
        if (i >= 2 && s.at(i - 1).isLowSurrogate() && s.at(i - 2).isHighSurrogate())
            return i - 2;
        return i - 1;
    }

    static int combiningClassAt(const QString& s, qsizetype i)
    {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            return QChar::combiningClass(QChar::surrogateToUcs4(c, s.at(i + 1)));
        return c.combiningClass();
    }

    bool m_ignoreCase;
    QHash<QString, int> m_byKey;
    std::vector<qint16> m_single;   // rule of a lone BMP character, -1 for none
    std::vector<bool> m_relevant;   // BMP character that can take part in a match
};

const Folder& folder(bool ignoreCase)
{
    static const Folder caseless(true);
    static const Folder exact(false);
    return ignoreCase ? caseless : exact;
}

} // namespace

// ---- dates, file information, folders, system version -------------------------------

QString commonlib::todayText(const QDateTime& when)
{
    return stamp(when, "%d%.2d%.2d%.2d%.2d%.2d");
}

QString commonlib::fileDateText(const QDateTime& when)
{
    return stamp(when, "%d%.2d%.2d_%.2d%.2d%.2d");
}

QString commonlib::paddedFileDateText(const QDateTime& when)
{
    return stamp(when, "%d-%2d-%2d %.2d:%.2d:%.2d");
}

QString CommonLib::getToday()
{
    return commonlib::todayText(platform::Clock::now());
}

QString CommonLib::getFileCreateDate(const QString& path)
{
    return fileStamp(path, FileTime::Birth, &commonlib::fileDateText);
}

QString CommonLib::getFileCreateDate2(const QString& path)
{
    return fileStamp(path, FileTime::Birth, &commonlib::paddedFileDateText);
}

std::optional<QDateTime> CommonLib::getDateFromString(const QString& text)
{
    // "yyyy-MM-dd HH:mm:ss"; a month or day padded with a space is read as well.
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, pos, 4, 4, year) || !expect(text, pos, u'-'))
        return std::nullopt;
    expect(text, pos, u' ');
    if (!readNumber(text, pos, 1, 2, month) || !expect(text, pos, u'-'))
        return std::nullopt;
    expect(text, pos, u' ');
    if (!readNumber(text, pos, 1, 2, day) || !expect(text, pos, u' '))
        return std::nullopt;
    if (!readNumber(text, pos, 1, 2, hour) || !expect(text, pos, u':')
        || !readNumber(text, pos, 1, 2, minute) || !expect(text, pos, u':')
        || !readNumber(text, pos, 1, 2, second) || pos != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime when(date, time);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString CommonLib::getFileAccessDate(const QString& path)
{
    return fileStamp(path, FileTime::Access, &commonlib::fileDateText);
}

bool CommonLib::isExists(const QString& path)
{
    // Any kind of entry counts: the link itself is looked at, so a dangling link exists.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool CommonLib::isDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void CommonLib::mkdirs(const QString& path)
{
    mkdirs(path, true);
}

namespace {

// False (and one log line) when the folder is missing and cannot be made.
bool makeFolder(const QByteArray& folder)
{
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        return true;
    if (::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST)
        return true;
    const int err = errno;
    const QString name = QFileInfo(QFile::decodeName(folder)).fileName();
    qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not create folder \"%1\": %2")
                                                .arg(name, QString::fromLocal8Bit(std::strerror(err))));
    return false;
}

} // namespace

void CommonLib::mkdirs(const QString& path, bool makeLastPath)
{
    const QByteArray native = QFile::encodeName(path);
    for (qsizetype i = 0; i < native.size(); ++i) {
        // Below a folder that could not be made nothing can be made either.
        if (native.at(i) == '/' && i > 0 && !makeFolder(native.left(i)))
            return;
    }
    if (makeLastPath && !native.isEmpty() && !native.endsWith('/'))
        makeFolder(native);
}

QString CommonLib::getOSXVersion()
{
    return QSysInfo::prettyProductName();
}

// ---- accent folding -----------------------------------------------------------------

QString CommonLib::encodingForSpecialCharacter(const QString& text)
{
    return folder(true).fold(text);
}

QString CommonLib::incodingForSpecialCharacter(const QString& text)
{
    return folder(false).fold(text);
}
