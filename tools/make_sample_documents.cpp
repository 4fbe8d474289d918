// Developer tool: writes the console's sample documents into the checkout folders the
// settings object computes for the current HOME and XDG environment: four per-PC results
// (brand and assembled PCs with Korean names, each with the operating-system row, one
// with a font row and hidden "99" rows), a merged list built from them through FileTLS,
// and an investigation result written from that list by the console's result writer
// (default ticks) with its base information filled. Every document is opened again with
// its class afterwards.
//
//   make_sample_documents [--force]
//
// Without --force an existing document is left alone and the tool fails, so real results
// are never overwritten by accident.
#include "console/TlsDocument.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
}

void fail(const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("make_sample_documents: ") + text + QLatin1Char('\n')), stderr);
}

QString tabs(const char* readable)
{
    return QString::fromUtf8(readable).replace(QLatin1Char('|'), QLatin1Char('\t'));
}

struct SamplePc {
    const char* file;     // name in the per-PC result folder
    const char* user;     // GROUP_NAME PC_NAME USER_NAME CPU_KINDS OS_KINDS PC_KINDS PC_IP PC_CPU
    QList<const char*> rows; // the 22 "#SWLIST" values
};

// Rows: GUBUN DB_ID COMPANY PRODUCT VERSION ORIGINAL_FILE EXE_FILE DISP_COMPANY
// DISP_PRODUCT PRICE PATH CREATE_DATE SERIAL_NO SW_TYPE GRP_ID GRP_NAME GRP_SEQ ETC
// INSTALL_DATE REG WEB LIC. The programs are those of the sample databases.
const char* const kOs = "1|0|Apple, Inc|macOS|14.4|-|-|Apple, Inc|Mac OS Sonoma|0|/|2024-03-01 09:00:00|-|1|-|-|-|OS|2024-03-01|-|-|-";
const char* const kWriter = "1|1001|샘플소프트|샘플 워드프로세서|3.0|SampleWriter.app|SampleWriter.app|샘플소프트|샘플 워드프로세서|350000|/Applications/SampleWriter.app|2024-02-01 10:00:00|SW-3001|0|-|-|-|-|2024-02-02|-|-|-";
const char* const kDraw = "2|1002|샘플그래픽스|샘플 드로잉|12.5|SampleDraw.app|SampleDraw.app|샘플그래픽스|샘플 드로잉|0|/Applications/SampleDraw.app|2024-01-15 11:00:00|-|1|-|-|-|-|2024-01-16|-|-|-";
const char* const kSheet = "1|1003|샘플소프트|샘플 스프레드시트|5.0|SampleSheet.app|SampleSheet.app|샘플소프트|샘플 스프레드시트|280000|/Applications/SampleSheet.app|2024-02-10 09:30:00|SS-5001|상용|-|-|-|-|2024-02-11|-|-|-";
const char* const kMemo = "2|0|Other Labs|메모 도우미|1.2|MemoHelper.app|MemoHelper|Other Labs|메모 도우미|0|/Applications/MemoHelper.app|2024-01-10 08:00:00|-|2|MemoHelper|MemoHelper.app|1.2|-|2024-01-10|-|-|-";
const char* const kFont = "9|5001|샘플폰트|샘플 세리프|1.0|SampleSerif-Regular.ttf|(OSX) SampleSerif|샘플폰트|샘플 세리프|55000|/Library/Fonts/SampleSerif-Regular.ttf|2024-01-05 12:00:00|-|폰트|-|-|-|-|2024-01-05|-|-|-";
const char* const kHidden = "99|0|Sample Labs|샘플 도우미|1.0|SampleHelper.app|SampleHelper|Sample Labs|샘플 도우미|0|/Library/SampleHelper.app|2024-01-02 08:00:00|-|-|-|-|-|-|2024-01-02|-|-|-";

const QList<SamplePc>& samplePcs()
{
    static const QList<SamplePc> pcs{
        {"영업부_김철수_20240501_mac.hrf", "영업부|MAC-01|김철수|Intel|macOS 14.4|0|192.168.0.11<br>|Intel Core i7",
         {kOs, kWriter, kMemo, kFont, kHidden}},
        {"개발부_이영희_20240501_mac.hrf", "개발부|MAC-02|이영희|Apple M1|macOS 14.4|1|192.168.0.12<br>|Apple M1",
         {kOs, kDraw, kSheet, kMemo}},
        {"총무부_박민수_20240501_mac.hrf", "총무부|MAC-03|박민수|Intel|macOS 14.4|0|192.168.0.13<br>|Intel Core i5",
         {kOs, kWriter, kSheet}},
        {"디자인팀_최지우_20240501_mac.hrf", "디자인팀|MAC-04|최지우|Apple M2|macOS 14.4|0|192.168.0.14<br>|Apple M2",
         {kOs, kDraw, kFont, kHidden}},
    };
    return pcs;
}

const char* const kTlsName = "20240501_120000_mac.tls";
const char* const kRstName = "샘플회사_20240501_120000_mac.rst";

// AREA REGU_HOST REGU_FORM REGULATOR REGU_DATE REGU_ORGAN BUSI_TYPE BUSI_DIVISION CORP_NO
// CORP_NAME BUSI_NO CEO_NAME CEO_NO IDENTIFIER_NAME IDENTIFIER_POSITION IDENTIFIER_RANK
// PC_COUNT CORP_TEL CORP_ADDRESS MEMO PEOPLE_COUNT
// Every value is one the investigation form keeps: the choices come from its lists and
// the columns the form does not show are "-", as it writes them.
const char* const kBaseInfo = "서울|-|상시|홍길동|2024-05-01|문체부(특사경)|제조업|중소기업|-|샘플회사|"
                              "-|-|-|이확인|총무팀|과장|4|0200000000|서울특별시 샘플구 샘플로 1|-|25";

bool writeHrf(const SamplePc& pc, const QString& path)
{
    FileHRF hrf;
    hrf.m_pHeader.add(QStringLiteral("Scrutor2018.1.0\t20240501_100000\t20241201090000"), QStringLiteral("\t"));
    hrf.m_pUserInfo.add(tabs(pc.user), QStringLiteral("\t"));
    for (const char* row : pc.rows) {
        if (hrf.m_pSWList.add(tabs(row), QStringLiteral("\t")) < 0) {
            fail(QStringLiteral("a sample row of %1 does not fit").arg(QString::fromUtf8(pc.file)));
            return false;
        }
    }
    return hrf.saveAsFileName(path, true);
}

template <typename File>
bool opensAgain(const QString& path)
{
    File file;
    if (file.openWithFileName(path, true))
        return true;
    fail(QStringLiteral("%1 does not open again").arg(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("scrutor.data.info=false"));
    const QStringList args = app.arguments().mid(1);
    bool force = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--force")) {
            force = true;
        } else {
            fail(QStringLiteral("unknown argument %1 (usage: make_sample_documents [--force])").arg(a));
            return 2;
        }
    }

    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    QStringList hrfPaths;
    for (const SamplePc& pc : samplePcs())
        hrfPaths << settings->HRFFolderPath() + QLatin1Char('/') + QString::fromUtf8(pc.file);
    const QString tlsPath = settings->TLSFolderPath() + QLatin1Char('/') + QLatin1String(kTlsName);
    const QString rstPath = settings->RSTFolderPath() + QLatin1Char('/') + QString::fromUtf8(kRstName);
    if (!force) {
        for (const QString& path : hrfPaths + QStringList{tlsPath, rstPath}) {
            if (QFileInfo::exists(path)) {
                fail(QStringLiteral("%1 exists; --force replaces it").arg(path));
                return 1;
            }
        }
    }

    for (qsizetype i = 0; i < hrfPaths.size(); ++i) {
        if (!writeHrf(samplePcs().at(i), hrfPaths.at(i))) {
            fail(QStringLiteral("cannot write %1").arg(hrfPaths.at(i)));
            return 1;
        }
        say(hrfPaths.at(i));
    }

    auto tls = std::make_unique<FileTLS>();
    if (!tls->addHRF(hrfPaths, true, nullptr) || !tls->skippedFiles().isEmpty() || !tls->saveAsFileName(tlsPath, true)) {
        fail(QStringLiteral("cannot write the merged list %1").arg(tlsPath));
        return 1;
    }
    say(tlsPath);

    // The investigation result as the merged-list form writes it with the default ticks.
    std::unique_ptr<TlsDocument> list = TlsDocument::open(tlsPath);
    std::unique_ptr<FileRST> rst = list ? list->writeResult() : nullptr;
    if (!rst || rst->m_pBaseInfo.add(tabs(kBaseInfo), QStringLiteral("\t")) < 0 || !rst->saveAsFileName(rstPath, true)) {
        fail(QStringLiteral("cannot write the investigation result %1").arg(rstPath));
        return 1;
    }
    say(rstPath);

    bool ok = opensAgain<FileTLS>(tlsPath) && opensAgain<FileRST>(rstPath);
    for (const QString& path : hrfPaths)
        ok = opensAgain<FileHRF>(path) && ok;
    return ok ? 0 : 1;
}
