/*
 * Sets up the three tab-separated sections of a result file and turns text into percent-encoded
 * EUC-KR. The constructor gives each member table its tag and columns and registers it with the
 * base class, which can then hand the table out by tag. The encoding goes from composed Unicode to
 * UTF-8, through iconv to EUC-KR bytes, and from those to ASCII text.
 */
#include "data/FileHRF.h"

#include "data/PXUserDefaults.h"

#include <QByteArray>

#include <cerrno>
#include <iconv.h>

namespace {

// EUC-KR bytes of UTF-8 text through iconv; a character iconv cannot convert becomes
// "?" and the conversion goes on after it.
QByteArray toEucKr(const QByteArray& utf8)
{
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    // Without a converter the answer is one "?" for each UTF-8 byte, so a three-byte syllable
    // gives three of them.
    if (cd == iconv_t(-1))
        return QByteArray(utf8.size(), '?');
    // Two bytes at most for each character, and a UTF-8 character is never shorter
    // than its EUC-KR form or its "?".
    QByteArray out(utf8.size() + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    std::size_t inLeft = std::size_t(utf8.size());
    char* dst = out.data();
    std::size_t outLeft = std::size_t(out.size());
    while (inLeft > 0) {
        // iconv moves in, dst and both counters as it converts, so after an error the finished
        // part stays and the next call resumes at the character that stopped it.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != std::size_t(-1))
            break;
        if (errno == E2BIG) {
            // resize may move the buffer, so the write position is kept as an offset and dst is
            // rebuilt from it.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = std::size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: skip the whole UTF-8 sequence of the offending character.
        const auto lead = static_cast<unsigned char>(*in);
        // The lead byte gives the length: F0 9F 98 80 is skipped as four bytes and yields one "?".
        // A stray continuation byte counts as 1, so the loop still advances; the cap below covers
        // a sequence cut off at the end of the input.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > inLeft)
            length = inLeft;
        in += length;
        inLeft -= length;
        if (outLeft == 0) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = std::size_t(out.size() - used);
        }
        *dst++ = '?';
        --outLeft;
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

} // namespace

const FileTraits FileHRF::kTraits{
    .className = "FileHRF",
    .logsRecordText = false,
    .openFailed = "%s(%d) // HRF FILE OPEN FAIL.",
    .decryptFailed = "%s(%d) // HRF DECRYPT FAIL.",
    .damaged = "%s (%d) // ERROR: HRF DAMAGED",
    .saveWithoutPath = "file does not open.",
    .writeFailed = "%s (%d) // error code? %d",
};

FileHRF::FileHRF() : FileFramework(kTraits)
{
    const QString tab = QStringLiteral("\t");
    m_pHeader.setTag(QStringLiteral("#HEADER"));
    m_pHeader.setFieldWithRecord(QStringLiteral("ScrutorVer\tStartTime\tCheckListVer"), tab);
    // FileRST::addHRFInto puts an ID before this record's text and adds it to its own "#USERINFO",
    // so the columns must keep the same order in both classes.
    m_pUserInfo.setTag(QStringLiteral("#USERINFO"));
    m_pUserInfo.setFieldWithRecord(
        QStringLiteral("GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"), tab);
    m_pSWList.setTag(QStringLiteral("#SWLIST"));
    m_pSWList.setFieldWithRecord(
        QStringLiteral("GUBUN\tDB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\t"
                       "DISP_PRODUCT\tPRICE\tPATH\tCREATE_DATE\tSERIAL_NO\tSW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\t"
                       "ETC\tINSTALL_DATE\tREG\tWEB\tLIC"),
        tab);
    addSection(m_pHeader, "%s (%d) // HRF HEADER INSERT FAIL : %@");
    addSection(m_pUserInfo, "%s (%d) // HRF USER_INFO INSERT FAIL : %@");
    addSection(m_pSWList, "%s (%d) // HRF S/W_LIST INSERT FAIL : %@");
}

QString FileHRF::folder() const
{
    return PXUserDefaults::standardUserDefaults()->HRFFolderPath();
}

bool FileHRF::saveExportWithPath(const QString&)
{
    return false;
}

void FileHRF::sortByField(const QString& field, const QString& subField, bool ascending)
{
    m_pSWList.sortByFieldName(field, subField, ascending);
}

QString FileHRF::euckrEncoding(const QString& text)
{
    if (text.isEmpty())
        return QString();
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Composing first matters on macOS, where file names often arrive as separate jamo that would
    // end up as "?". The text "가 a" becomes the bytes B0 A1 20 61 and then "%B0%A1+a".
    const QByteArray bytes = toEucKr(text.normalized(QString::NormalizationForm_C).toUtf8());
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, since a negative char would give a negative index into kHex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_') {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}
