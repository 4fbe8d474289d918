// The font-search run: documents read whole and handed to the document-font library,
// one row per font. The HWP fonts are checked against an independent reader (Python
// with olefile), the PDF fonts against poppler's pdffonts.
#include "InspectFixture.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsDomain.h"
#include "support/RealHwp.h"
#include "support/TestTime.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace inspecttest;

namespace {

// SetUp() stores this as the run's "fileName" setting, and the tests look for the result under the
// same name in HRFFolderPath().
const QString kFileName = QStringLiteral("문서팀_홍길동_20240305_mac.hrf");

QString realHwp()
{
    return testsupport::realHwp(QStringLiteral("basicsReport.hwp"));
}

// Finds an interpreter by actually importing the module, since the first python3 on the PATH may
// lack it. One that does not start, times out or exits with an error is passed over; an empty
// string means none was found.
QString pythonWithOlefile()
{
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import olefile")});
        if (p.waitForFinished(testtime::guardMs(20000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return QString();
}

// Blank lines are dropped, so the newline ending a tool's output adds no empty entry; the lines
// kept are not trimmed.
QStringList lines(const QByteArray& out)
{
    QStringList list;
    for (const QString& l : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            list << l;
    return list;
}

// A small PDF whose page uses two subset-tagged fonts.
QByteArray makePdf()
{
    // The position decides the object number: the first string becomes object 1, the last object
    // 6. References such as "5 0 R" and the trailer's "/Root 1 0 R" depend on this order.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length 44 >>\nstream\nBT /F1 12 Tf 10 10 Td (a) Tj /F2 12 Tf (b) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NanumMyeongjo\n>>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /GHIJKL+Arial-BoldMT\n>>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is noted before the object is appended, so it points at the object's number:
        // 9 for the first, right after the nine bytes of the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // Taken before the table is appended, because startxref must give the byte where the "xref"
    // keyword begins.
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0 that heads the table, so six objects give "0 7"; /Size
    // below follows the same rule.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry has a fixed length of 20 bytes, hence the padding to ten digits and
    // the space before the newline: offset 9 becomes "0000000009 00000 n ".
    for (qsizetype off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The fonts pdffonts names, without their subset tags, in byte order.
QStringList pdffontsNames(const QString& path)
{
    QStringList names;
    const QStringList out = lines(fixtures::runTool(QStringLiteral("pdffonts"), {path}));
    for (qsizetype i = 2; i < out.size(); ++i) { // after the two heading lines
        QString name = out.at(i).section(QLatin1Char(' '), 0, 0);
        // A subset tag is six letters and a plus sign: in "ABCDEF+NanumMyeongjo" the plus is at
        // index 6 and the name starts at 7. A name without the plus there stays whole.
        if (name.size() > 7 && name.at(6) == QLatin1Char('+'))
            name = name.mid(7);
        names << name;
    }
    // The rows of a document are expected in the order of their UTF-8 bytes. Comparing QStrings
    // directly goes by UTF-16 units, which can order characters outside the basic plane
    // differently.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

// Builds the whole line expected in #SWLIST for one font. Maker, font and path each appear twice,
// and the leading 8 is the value the tests also read through gubunTag().
QString fontRow(const QString& maker, const QString& font, const QString& path)
{
    return QStringList{"8", "-", maker, font, "-", path, QFileInfo(path).fileName(), maker, font, "-", path, "-", "-",
                       "폰트", "-", "-", "-", "-", "-", "-", "-", "-"}
        .join(QLatin1Char('\t'));
}

// Gives each test its own folder, delegate and progress display, while the settings and the result
// folder are shared and therefore put into a known state before every run.
class InspectDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // These timings are static state of PXUserDefaults, so TearDown() has to put them back for
        // the tests that follow.
        PXUserDefaults::setAddressTimingsForTesting(200, 0);
        settings()->setIPAddress(QStringLiteral("요약<br>"));
        // Emptying the folder ensures that a result file found later comes from this run; the
        // checks that no file was written rely on it too.
        QDir(settings()->HRFFolderPath()).removeRecursively();
        QDir().mkpath(settings()->HRFFolderPath());
        // setRunSettings() first removes the keys a run reads, so nothing is left from another
        // test. The old "exeTime" is a marker: a run that recorded its own day would replace it.
        setRunSettings({{QStringLiteral("userName"), QStringLiteral("홍길동")},
                        {QStringLiteral("companyName"), QStringLiteral("문서팀")},
                        {QStringLiteral("computerName"), QStringLiteral("MAC-02")},
                        {QStringLiteral("pcType"), QStringLiteral("1")},
                        {QStringLiteral("fileName"), kFileName},
                        {QStringLiteral("exeTime"), QStringLiteral("19990101")}});
    }
    void TearDown() override { PXUserDefaults::resetAddressTimingsForTesting(); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // QFile::copy() does not overwrite, so `to` must not exist yet.
    void copyHwp(const QString& to)
    {
        ASSERT_TRUE(QFile::copy(realHwp(), to)) << to.toStdString();
    }

    void runDocuments(const QStringList& files)
    {
        // Assigning the list makes the optional hold a value even when the list is empty. It must
        // be set before every run, as clearSearchInfo() resets it.
        delegate.files = files;
        PXInspectController engine;
        engine.setDelegate(&delegate);
        engine.setProcessWindowController(&progress);
        // Returns after the run thread has been joined, so the local engine is not destroyed under
        // a running inspection and the tests can read the fakes afterwards.
        runInspection(engine, delegate);
    }

    QTemporaryDir dir;
    FakeDelegate delegate;
    FakeProgress progress;
};

} // namespace

TEST_F(InspectDocumentTest, ReadsTheFontsOfHwpAndPdfDocuments)
{
    ASSERT_TRUE(QFileInfo::exists(realHwp())) << realHwp().toStdString();
    const QString python = pythonWithOlefile();
    ASSERT_FALSE(python.isEmpty()) << "python3 with olefile is needed for the oracle";

    const QString hwp = path(QStringLiteral("report.hwp"));
    const QString both = path(QStringLiteral("scan.PDF.hwp")); // read as HWP, named Adobe
    copyHwp(hwp);
    copyHwp(both);
    const QString pdf = path(QStringLiteral("made.pdf"));
    fixtures::writeText(pdf, makePdf());
    const QString fifo = path(QStringLiteral("blocked.pdf"));
    fixtures::makeFifo(fifo);
    const QString docx = path(QStringLiteral("report.docx"));
    // The text would yield a font named Hidden if the file were scanned as a PDF; no such row is
    // expected, so the .docx must contribute nothing.
    fixtures::writeText(docx, "/BaseFont /ABCDEF+Hidden\n");
    const QString missing = path(QStringLiteral("missing.hwp"));

    // The FIFO, the .docx and the missing file stand between readable documents, which shows that
    // the run goes on after each of them. The expected rows below follow this order.
    runDocuments({hwp, fifo, pdf, docx, missing, both});

    const QStringList hwpFonts = lines(fixtures::runTool(python, {QStringLiteral(SCRUTOR_SOURCE_DIR "/tools/hwp-used-fonts.py"), hwp}));
    const QStringList pdfFonts = pdffontsNames(pdf);
    ASSERT_FALSE(hwpFonts.isEmpty());
    // Checks the oracle itself: pdffonts must read the handmade PDF and both tags must be gone
    // before its names are used as the expectation.
    ASSERT_EQ(pdfFonts, (QStringList{"Arial-BoldMT", "NanumMyeongjo"}));

    QStringList expected;
    for (const QString& f : hwpFonts)
        expected << fontRow(QStringLiteral("한글과컴퓨터"), f, hwp);
    for (const QString& f : pdfFonts)
        expected << fontRow(QStringLiteral("Adobe"), f, pdf);
    // This file is a copy of the same HWP document, so the font list is reused and just the maker
    // and the path differ.
    for (const QString& f : hwpFonts)
        expected << fontRow(QStringLiteral("Adobe"), f, both);

    const QString saved = settings()->HRFFolderPath() + QLatin1Char('/') + kFileName;
    const QMap<QString, QStringList> hrf = readSections(saved);
    EXPECT_EQ(hrf.value(QStringLiteral("#SWLIST")), expected);
    // The values come from SetUp(), and the "<br>" in the address must reach the file unchanged.
    EXPECT_EQ(hrf.value(QStringLiteral("#USERINFO")),
              QStringList{QStringLiteral("문서팀\tMAC-02\t홍길동\t-\t-\t1\t요약<br>\tN/A")});
    EXPECT_EQ(hrf.value(QStringLiteral("#HEADER")).value(0).section('\t', 2, 2), QStringLiteral("-"));

    ASSERT_TRUE(delegate.finishResult);
    EXPECT_EQ(delegate.finishResult->size(), expected.size());
    EXPECT_EQ(delegate.finishResult->first().gubunTag(), 8);
    EXPECT_EQ(delegate.finishResult->first().grade(), QStringLiteral("-"));
    EXPECT_FALSE(delegate.finishResult->first().createDate());
    EXPECT_EQ(delegate.finishPath, saved);
    EXPECT_EQ(delegate.updates, expected.size());
    EXPECT_EQ(delegate.searchInfoCleared, 1);
    // The font search's whole list reaches the table before its finish alert.
    EXPECT_EQ(delegate.endShown, expected.size());
    EXPECT_TRUE(delegate.endShownBeforeAlert);

    // Progress: one step per document (the unreadable ones too), then the fonts.
    const qint64 n = expected.size();
    EXPECT_EQ(progress.counts, (QList<std::pair<qint64, qint64>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {n, n}}));
    // Products are announced once per font row, not once per document.
    EXPECT_EQ(progress.products.size(), n);

    // No executable export and no day recorded for a font-search run; the hand-over names the file.
    EXPECT_FALSE(QFileInfo::exists(settings()->HRFFolderPath() + QStringLiteral("/temp.dat")));
    EXPECT_EQ(settings()->exeFileDate().toString(), QStringLiteral("19990101"));
    EXPECT_EQ(platform::SettingsDomain(PXInspectController::kHandOverSuite).readAll().value(QStringLiteral("HRFFileName")),
              kFileName);
}

TEST_F(InspectDocumentTest, StopsBeforeTheNextDocument)
{
    const QString pdf = path(QStringLiteral("made.pdf"));
    fixtures::writeText(pdf, makePdf());
    // The fake calls this hook inside setProgressCount(), so the stop is posted before the engine
    // gets back from reporting the first document.
    progress.onCount = [](qint64 value) {
        if (value == 1)
            platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
    };
    runDocuments({pdf, pdf, pdf});
    // A pair {2, 3} here would mean that the second document was still taken up after the stop.
    EXPECT_EQ(progress.counts, (QList<std::pair<qint64, qint64>>{{1, 3}}));
    // runInspection() has already checked that an end was reported; a stopped run reports it with
    // neither a list nor a path.
    EXPECT_FALSE(delegate.finishResult);
    EXPECT_FALSE(delegate.finishPath);
    EXPECT_FALSE(QFileInfo::exists(settings()->HRFFolderPath() + QLatin1Char('/') + kFileName));
    EXPECT_EQ(delegate.alertTexts(), QStringList{QStringLiteral("점검을 중단하였습니다.")});
    // A stopped font-search run forgets its documents too, before its end is reported.
    EXPECT_EQ(delegate.searchInfoCleared, 1);
    EXPECT_TRUE(delegate.searchInfoClearedBeforeFinish);
}

TEST_F(InspectDocumentTest, SkipsADocumentAboveTheSizeLimit)
{
    // A readable PDF at its start, then zeros up to one byte above the limit (sparse).
    const QString huge = path(QStringLiteral("huge.pdf"));
    // Its fonts are readable, so if the size were ignored, rows with the path of this file would
    // appear in the result.
    fixtures::writeText(huge, makePdf());
    QFile grow(huge);
    ASSERT_TRUE(grow.open(QIODevice::ReadWrite));
    ASSERT_TRUE(grow.resize(PXInspectController::kMaxDocumentSize + 1));
    grow.close();
    const QString pdf = path(QStringLiteral("made.pdf"));
    fixtures::writeText(pdf, makePdf());

    // The capture has to exist before the run starts, or the message about the skipped file would
    // be missed.
    platform::LogCapture log;
    runDocuments({huge, pdf});
    EXPECT_EQ(log.count(QStringLiteral("document larger than 512 MiB skipped: a .pdf file (name of 8 characters)")), 1) << log.messages().join('\n').toStdString();
    const QStringList rows =
        readSections(settings()->HRFFolderPath() + QLatin1Char('/') + kFileName).value(QStringLiteral("#SWLIST"));
    EXPECT_EQ(rows, (QStringList{fontRow(QStringLiteral("Adobe"), QStringLiteral("Arial-BoldMT"), pdf),
                                 fontRow(QStringLiteral("Adobe"), QStringLiteral("NanumMyeongjo"), pdf)}));
    // The skipped document still counts as step {1, 2}. The pair {2, 2} comes twice: for the
    // second document, then for the two fonts found.
    EXPECT_EQ(progress.counts, (QList<std::pair<qint64, qint64>>{{1, 2}, {2, 2}, {2, 2}}));
}

TEST_F(InspectDocumentTest, AnEmptyDocumentListWritesAnEmptyResult)
{
    runDocuments({});
    // The list is present but empty, which sets a completed run without documents apart from a
    // stopped one, where it is absent.
    EXPECT_TRUE(delegate.finishResult && delegate.finishResult->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(settings()->HRFFolderPath() + QLatin1Char('/') + kFileName));
    // With no documents there are no document steps; what remains is the closing font step, zero
    // of zero.
    EXPECT_EQ(progress.counts, (QList<std::pair<qint64, qint64>>{{0, 0}}));
}

TEST_F(InspectDocumentTest, AFifoNamedLikeADocumentDoesNotHoldTheRun)
{
    // Opening a FIFO for reading waits for a writer; the run thread has no stop poll
    // inside an open. Should the run hang there anyway, the watchdog plays the writer
    // after a while, so the test fails instead of hanging.
    const QString fifo = path(QStringLiteral("x.hwp"));
    fixtures::makeFifo(fifo);
    const QString pdf = path(QStringLiteral("made.pdf"));
    fixtures::writeText(pdf, makePdf());

    std::mutex m;
    std::condition_variable ended;
    bool runEnded = false;
    bool watchdogFired = false;
    // Its wait of 30000 is below the 60000 runInspection() allows the main loop, whose join would
    // otherwise wait on a blocked run thread without end.
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // The predicate is checked under the lock before waiting, so a run that ended earlier is
        // noticed at once and a spurious wake-up does not end the wait.
        if (ended.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(30000)), [&] { return runEnded; }))
            return;
        watchdogFired = true;
        // Opening the write end releases a reader blocked in its own open, and closing it gives
        // that reader end of file. With O_NONBLOCK the open fails when there is no reader, instead
        // of blocking the watchdog too.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });

    platform::LogCapture log;
    runDocuments({fifo, pdf});
    {
        std::lock_guard lock(m);
        // Set under the mutex so that the change cannot fall between the watchdog's check and its
        // wait, which would lose the notification.
        runEnded = true;
    }
    ended.notify_all();
    // The join must come before the locals the thread refers to go away, and it makes reading
    // watchdogFired without the lock sound.
    watchdog.join();

    EXPECT_FALSE(watchdogFired) << "the run waited on the FIFO";
    EXPECT_EQ(log.count(QStringLiteral("not a regular file: a .hwp file (name of 5 characters)")), 1) << log.messages().join('\n').toStdString();
    const QStringList rows =
        readSections(settings()->HRFFolderPath() + QLatin1Char('/') + kFileName).value(QStringLiteral("#SWLIST"));
    EXPECT_EQ(rows, (QStringList{fontRow(QStringLiteral("Adobe"), QStringLiteral("Arial-BoldMT"), pdf),
                                 fontRow(QStringLiteral("Adobe"), QStringLiteral("NanumMyeongjo"), pdf)}));
    // The FIFO takes its step like any other document, and the second {2, 2} again stands for the
    // fonts.
    EXPECT_EQ(progress.counts, (QList<std::pair<qint64, qint64>>{{1, 2}, {2, 2}, {2, 2}}));
}
