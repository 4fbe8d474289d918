// Whole inspection runs over a volume built at test time: bundles with XML and binary
// property lists, a system version file, font files and the user's font folder, and
// reference databases written from readable text by the independent Python writer.
// The result file is decoded by the test's own unscrambler and compared table by
// table; digests come from sha1sum, sizes from Python, dates from coreutils' stat, and
// the inspection log is read by an independent Python reader.
#include "InspectFixture.h"

#include "data/Logger.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsDomain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace inspecttest;

namespace {

// Day that SetUp stamps as access time on the bundles; the golden rows expect it in their twelfth
// column for applications, while fonts have "-" there.
const QString kLastUsed = QStringLiteral("2023-06-15");
// Both the setting "fileName" and the path the tests look under, so hrfPath() finds the result of
// a run whose variant leaves the name alone.
const QString kRunFileName = QStringLiteral("개발팀_홍길동_20240305_mac.hrf");
// Stored through setIPAddress() in SetUp and expected back, unchanged, twice in the user
// information line of the golden run.
const QString kSummary = QStringLiteral("요약<br>10.0.0.9<br>");
// Fixed time given to the clock. It shows up as 20240305_102030 in the result header, as 20240305
// in the export and as both start and end time in the log.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 20, 30));

// One application of the fixture volume. SetUpTestSuite turns it into Contents/Info.plist and, if
// exe is set, a file in Contents/MacOS.
struct BundleSpec {
    QString rel;        // below the volume
    // True writes the property list in binary form, false as XML; the list mixes both so that each
    // format passes through a whole run.
    bool binary;
    QString info;       // Info.plist as a Python dictionary
    QString exe;        // file in Contents/MacOS; empty for none
    // Drives content and size of the executable: 16384 + seed * 37 bytes, so seed 1 gives 16421
    // and seed 9 gives 16717. Distinct seeds keep the digests apart, which the match of Zeta by
    // digest needs.
    int seed;
};

// The fixture volume, built once for the suite.
QTemporaryDir* g_volumeDir = nullptr;
// Set in SetUpTestSuite, so it is empty during static initialisation; build paths from it in
// functions and test bodies, not in global constants.
QString g_volume;
// Lies in the same temporary folder as the first volume and goes away with it. It takes part in a
// run when a test puts it into "selectedVolumes".
QString g_external; // a second volume with a newer system

// Adding or changing an entry shifts the golden rows, the row counts of the variants, the progress
// totals and the logged paths, which are all written out by hand for this list.
const QList<BundleSpec>& bundles()
{
    // The entries are picked for different outcomes: Alpha and Delta hit the main checklist,
    // Epsilon and Zeta the user's, Gamma is on the filter list, AlphaHelper, Office Suite and
    // Theta stay unknown. Beta is 5.0 while its checklist row says 4.1, and the golden run holds
    // no row for it.
    static const QList<BundleSpec> list{
        {"Applications/Alpha.app", false,
         "{'CFBundleExecutable': 'Alpha', 'CFBundleShortVersionString': '3.2.1', 'CFBundleName': 'Alpha'}", "Alpha", 1},
        {"Applications/Alpha.app/Contents/Helpers/AlphaHelper.app", true,
         "{'CFBundleExecutable': 'AlphaHelper', 'CFBundleShortVersionString': '1.0'}", "AlphaHelper", 2},
        {"Applications/Beta.app", true,
         "{'CFBundleExecutable': 'BetaExec', 'CFBundleShortVersionString': '5.0', 'CFBundleName': 'Beta'}", "BetaExec", 3},
        {"Applications/Delta.app", true, "{'CFBundleExecutable': 'Delta', 'CFBundleShortVersionString': '7.1'}", "Delta", 4},
        {"Applications/Epsilon.app", false,
         "{'CFBundleExecutable': 'Eps', 'CFBundleShortVersionString': '1.0', 'CFBundleName': 'Epsilon'}", "Eps", 5},
        {"Applications/Gamma.app", false, "{'CFBundleExecutable': 'Gamma', 'CFBundleShortVersionString': '2.4'}", "Gamma", 6},
        {"Applications/Office Suite.app", false,
         "{'CFBundleExecutable': 'OfficeSuite', 'CFBundleShortVersionString': '16.0', 'CFBundleName': 'Office Suite',"
         " 'NSHumanReadableCopyright': '\\u00a9 2024 Eta\\tInc.\\nAll rights reserved.'}",
         "OfficeSuite", 7},
        {"Applications/Theta.app", true, "{'CFBundleExecutable': 'Theta', 'CFBundleGetInfoString': 'Theta 0.9, Theta Labs'}",
         "Theta", 8},
        {"Applications/Zeta.app", false,
         "{'CFBundleExecutable': 'ZetaBin', 'CFBundleShortVersionString': '2.0.1', 'CFBundleName': 'Zeta'}", "ZetaBin", 9},
        // Outside the Applications folder: found by a precision run only.
        {"Users/kim/Tools/Alpha.app", false, "{'CFBundleExecutable': 'Alpha', 'CFBundleShortVersionString': '3.9'}", "Alpha", 10},
        {"Users/kim/Tools/Iota.app", true, "{'CFBundleExecutable': 'Iota', 'CFBundleShortVersionString': '1.0'}", "Iota", 11},
    };
    return list;
}

QString vol(const QString& rel)
{
    return g_volume + QLatin1Char('/') + rel;
}

QString fontFolder()
{
    // Asks the controller itself, so test and run agree on the folder. SetUp deletes it
    // recursively, so the answer has to be a folder the tests own.
    return PXInspectController::userFontFolder();
}

QString sha1Of(const QString& path)
{
    // SetUp writes the databases anew for each test and each variant, and that needs Zeta's
    // digest; the cache saves starting sha1sum again. A test that rewrites a file after its first
    // digest would get the old value back.
    static QHash<QString, QString> known; // the fixture's files do not change
    // sha1sum prints the digest, blanks and the file name; the first 40 characters are the SHA-1
    // in hexadecimal.
    if (!known.contains(path))
        known.insert(path, QString::fromLatin1(fixtures::runTool(QStringLiteral("sha1sum"), {path}).left(40)));
    return known.value(path);
}

QString md5Of(const QString& path)
{
    // An MD5 digest is 32 hexadecimal characters; the file name that md5sum prints after it is cut
    // off.
    return QString::fromLatin1(fixtures::runTool(QStringLiteral("md5sum"), {path}).left(32));
}

// Sum of the regular files below a folder, no link followed (Python).
QString bundleSize(const QString& path)
{
    return QString::fromLatin1(fixtures::runPython(QStringLiteral(
        "import os, stat, sys\n"
        "t = 0\n"
        "for d, dirs, files in os.walk(sys.argv[1]):\n"
        "    for f in files:\n"
        "        st = os.lstat(os.path.join(d, f))\n"
        "        if stat.S_ISREG(st.st_mode): t += st.st_size\n"
        "print(t)\n"), {path}).trimmed());
}

QString exePath(const QString& rel, const QString& exe)
{
    return vol(rel) + QStringLiteral("/Contents/MacOS/") + exe;
}

// Writes the reference databases the runs compare against. Their columns are positional, so a row
// must keep its length and order. Passing false removes the main checklist instead, for the
// variant that expects the run to give up; the other databases are still written.
void writeDatabases(bool withMainCheckList = true)
{
    // The paths come from the settings object the run reads too, so the databases land where the
    // controller looks for them.
    PXUserDefaults* s = settings();
    const QList<QStringList> none;
    if (withMainCheckList) {
        // Row 104 differs from 103 in the case of "delta.APP" and in its version "7", yet both hit
        // Delta.app 7.1, so one bundle gives two result rows. The tenth column decides the kind
        // reported first in a row: "0" and "상용" give 1, "2" gives 2.
        writeReferenceDatabase(s->checkListFilePath(), sections({
            {QStringLiteral("#HEADER"), {{QStringLiteral("20240301000000")}}},
            {QStringLiteral("#CHECKLIST"), {
                // Passed over: ".app" not at the end, no ".app" at all.
                {"90", "Noise", "Alpha Backup", "3.0", "Alpha.app.bak", "Alpha.app.bak", "-", "-", "0", "0", "-", "-", "-", "-", "-", "-", "-"},
                {"91", "Noise", "Epsilon Raw", "1.0", "Eps", "Eps", "-", "-", "0", "0", "-", "-", "-", "-", "-", "-", "-"},
                {"101", "Alpha Soft", "Alpha Pro", "3.0", "Alpha.app", "Alpha.app", "Alpha Disp", "Alpha Disp P", "150,000", "0", "G1", "그래픽", "1", "-", "R1", "W1", "L1"},
                {"102", "Beta Inc", "Beta", "4.1", "BetaExec.app", "BetaExec.app", "-", "-", "0", "2", "-", "-", "-", "-", "-", "-", "-"},
                {"103", "Delta Co", "Delta Studio", "7.0", "Delta.app", "Delta.app", "-", "-", "90,000", "상용", "-", "-", "-", "-", "-", "-", "-"},
                {"104", "Delta Co", "Delta Lite", "7", "Delta.app", "delta.APP", "-", "-", "0", "2", "-", "-", "-", "-", "-", "-", "-"},
            }},
        }));
    } else {
        // Removed rather than left unwritten, because an earlier SetUp has already put the file
        // there.
        QFile::remove(s->checkListFilePath());
    }
    // Neither row carries its bundle's name. Epsilon.app is reached through its executable: Eps
    // plus ".app" is Eps.app. Zeta's row says Other.app in the sixth column and is reached by the
    // SHA-1 of ZetaBin in its last one. Epsilon's ID "0" puts it into the executable export;
    // Zeta's "U-7" keeps it out.
    writeReferenceDatabase(s->userCheckListFilePath(), sections({
        {QStringLiteral("#HEADER"), {{QStringLiteral("1")}}},
        {QStringLiteral("#CHECKLIST"), {
            {"0", "-", "Epsilon Tool", "1.0", "Eps.app", "Eps.app", "Eps Corp", "Epsilon Tool", "0", "0", "-", "-", "-", "-", "1234", "-"},
            {"U-7", "-", "(OSX) Zeta Draw", "2.0", "Zeta.app", "Other.app", "Zeta Corp", "Zeta Draw", "50,000", "1", "G9", "드로잉", "2", "-", "999",
             sha1Of(exePath(QStringLiteral("Applications/Zeta.app"), QStringLiteral("ZetaBin")))},
        }},
    }));
    // Gamma.app is examined and logged, yet gets no row because of this entry; without the file
    // the variant below counts 14 rows instead of 13.
    writeReferenceDatabase(s->filterFilePath(), sections({
        {QStringLiteral("#HEADER"), {{QStringLiteral("1")}}},
        {QStringLiteral("#SWLIST"), {{"Gamma Inc", "Gamma", "2.0", "Gamma.app"}}},
    }));
    // Names the product "Office Suite", whose result row then carries "패키지" in the eighteenth
    // column although the application is otherwise unknown.
    writeReferenceDatabase(s->windowPackageFilePath(), sections({
        {QStringLiteral("#HEADER"), {{QStringLiteral("1")}}},
        {QStringLiteral("#PACKAGE"), {{"P1", "Eta", "Office Suite", "0", "-", "-", "-", "101;102"}}},
        {QStringLiteral("#SUB"), {{"P1", "Pro", "1000", "101;102;"}}},
    }));
    // The sixth column is the key sought in font file names. "Nanum" is found in NanumGothic.ttf
    // as well as the full name, so that file gives two rows, 201 and 202. Row 205 has nothing left
    // once "(OSX)" is taken away and must match no font; an empty key found everywhere would add a
    // row for each file.
    writeReferenceDatabase(s->fontListFilePath(), sections({
        {QStringLiteral("#HEADER"), {{QStringLiteral("1")}}},
        {QStringLiteral("#CHECKLIST"), {
            {"201", "Sandoll", "나눔고딕", "1.0", "NanumGothic.ttf", "(OSX) NanumGothic", "-", "-", "30,000", "폰트", "-", "-", "-", "-", "-", "-", "-"},
            {"202", "Sandoll", "Nanum Family", "2.0", "Nanum.ttf", "Nanum", "-", "-", "10,000", "폰트", "-", "-", "-", "-", "-", "-", "-"},
            {"203", "Me", "My Font", "1.1", "MyFont.ttf", "MyFont", "-", "-", "0", "폰트", "-", "-", "-", "-", "-", "-", "-"},
            {"204", "Dup Co", "Dup Font", "3", "Dup.ttf", "Dup", "-", "-", "0", "폰트", "-", "-", "-", "-", "-", "-", "-"},
            {"205", "X", "Empty Key", "1", "x", "(OSX)", "-", "-", "0", "폰트", "-", "-", "-", "-", "-", "-", "-"},
        }},
    }));
}

// Shares one volume between the tests and rebuilds in SetUp what a run or a test may change:
// settings, databases, result folder, user fonts and access times. Tests that need other bundles
// make a temporary volume of their own rather than touch the shared one.
class InspectRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A pointer and not a global object, so the folder is made when the suite starts and
        // removed in TearDownTestSuite, before static objects are destroyed.
        g_volumeDir = new QTemporaryDir;
        ASSERT_TRUE(g_volumeDir->isValid());
        // The blank in the name makes the runs deal with paths that hold spaces.
        g_volume = g_volumeDir->path() + QStringLiteral("/Mac HD");
        QList<fixtures::PlistSpec> plists;
        for (const BundleSpec& b : bundles()) {
            plists.append({vol(b.rel) + QStringLiteral("/Contents/Info.plist"), b.binary, b.info});
            // An entry without an executable gets its property list and no Contents/MacOS file.
            if (!b.exe.isEmpty())
                fixtures::writeFile(exePath(b.rel, b.exe), 16 * 1024 + b.seed * 37, b.seed);
        }
        // This file is the source of the system row: 10.15.7 is reported as "Mac OS Catalina", and
        // the file's birth day serves as the row's date.
        plists.append({vol(QStringLiteral("System/Library/CoreServices/SystemVersion.plist")), false,
                       QStringLiteral("{'ProductName': 'Mac OS X', 'ProductVersion': '10.15.7'}")});
        // One call for the whole list, after the loop has gathered it.
        fixtures::writePlists(plists);
        // Helvetica matches no row of the font checklist. It still counts as examined: it appears
        // in the log and in the progress total, but not among the results.
        fixtures::writeFile(vol(QStringLiteral("Library/Fonts/Helvetica.otf")), 300, 21);
        fixtures::writeFile(vol(QStringLiteral("Library/Fonts/NanumGothic.ttf")), 400, 22);
        fixtures::writeFile(vol(QStringLiteral("Library/Fonts/Dup.ttf")), 500, 23);

        // Version 13.4 is reported as "(OSX) Mac OS X". Lambda lies in the Applications folder and
        // Mu outside it, which shows how far a standard run reaches on a second volume.
        g_external = g_volumeDir->path() + QStringLiteral("/Ext HD");
        fixtures::writePlists({
            {g_external + "/System/Library/CoreServices/SystemVersion.plist", true,
             "{'ProductName': 'macOS', 'ProductVersion': '13.4'}"},
            {g_external + "/Applications/Lambda.app/Contents/Info.plist", false,
             "{'CFBundleExecutable': 'Lambda', 'CFBundleShortVersionString': '1.0'}"},
            {g_external + "/Tools/Mu.app/Contents/Info.plist", false,
             "{'CFBundleExecutable': 'Mu', 'CFBundleShortVersionString': '1.0'}"},
        });
    }

    static void TearDownTestSuite()
    {
        // Destroying the object removes the folder with both volumes in it.
        delete g_volumeDir;
        g_volumeDir = nullptr;
    }

    // Also called by hand at the start of each pass in the table-driven tests, so it has to bring
    // back the full starting state and cope with whatever the pass before left behind.
    void SetUp() override
    {
        // Process-wide timings of the address lookup; TearDown puts them back so that other suites
        // are not affected.
        PXUserDefaults::setAddressTimingsForTesting(200, 0);
        settings()->setIPAddress(kSummary);
        // The user's font folder: one font of its own and one that is the volume's Dup.ttf.
        QDir(fontFolder()).removeRecursively();
        // Written first, into the folder just removed, and then joined by the link to Dup.ttf.
        fixtures::writeFile(fontFolder() + QStringLiteral("/MyFont.ttf"), 200, 24);
        // A hard link makes both names the same file, which is how the run is expected to count it
        // once. It cannot cross file systems, so the temporary volume and the font folder must
        // share one.
        fixtures::makeHardLink(vol(QStringLiteral("Library/Fonts/Dup.ttf")), fontFolder() + QStringLiteral("/Dup.ttf"));
        // A clean result folder.
        const QString hrf = settings()->HRFFolderPath();
        // Without this a result or export of the run before would still be there, and the checks
        // that no file was written would mean nothing.
        QDir(hrf).removeRecursively();
        QDir().mkpath(hrf);
        writeDatabases();
        // Listing a bundle's folder during a run can move its access time, so it is set back
        // before every test. Noon keeps it well clear of the day's borders.
        for (const BundleSpec& b : bundles())
            setAccessTime(vol(b.rel), QDateTime(QDate(2023, 6, 15), QTime(12, 0)));
        // A standard run with fonts over the one volume. The company holds "%41", which would turn
        // into "A" if a field were percent-decoded. Later variants rely on this call leaving no
        // "exeTime" or "overlapSearch" behind from an earlier one.
        setRunSettings({
            {QStringLiteral("userName"), QStringLiteral("홍길동")},
            {QStringLiteral("companyName"), QStringLiteral("개발팀%41")},
            {QStringLiteral("computerName"), QStringLiteral("MAC-01")},
            {QStringLiteral("pcType"), QStringLiteral("0")},
            {QStringLiteral("fileName"), kRunFileName},
            {QStringLiteral("selectedVolumes"), QStringList{g_volume}},
            {QStringLiteral("detailSearch"), QStringLiteral("0")},
            {QStringLiteral("onlyFontSearch"), QStringLiteral("0")},
            {QStringLiteral("fontSearch"), QStringLiteral("1")},
            {QStringLiteral("useHashCode"), true},
        });
        // The logger is a shared object, separate from the settings, and its header fields must be
        // given to it here; the golden run reads user name and file name back from the log.
        Logger* log = Logger::sharedInstance();
        log->setUserName(QStringLiteral("홍길동"));
        log->setCompany(QStringLiteral("개발팀"));
        log->setPcName(QStringLiteral("MAC-01"));
        log->setHRFFileName(kRunFileName);
    }

    void TearDown() override { PXUserDefaults::resetAddressTimingsForTesting(); }

    QString hrfPath() const { return settings()->HRFFolderPath() + QLatin1Char('/') + kRunFileName; }
    // The executable export, written beside the result file. Whether it survives a run depends on
    // the day stored as "exeTime".
    QString tempDat() const { return settings()->HRFFolderPath() + QStringLiteral("/temp.dat"); }

    // Runs once with the current settings; answers the records reported at the end.
    void run(const std::optional<QStringList>& holders = std::nullopt, std::function<void(PXInspectController&)> prepare = {})
    {
        // A new controller for each run, so no state is carried over inside it; what must last
        // from run to run, such as the export day, goes through the settings.
        engine = std::make_unique<PXInspectController>();
        engine->setDelegate(&delegate);
        engine->setProcessWindowController(&progress);
        // Called after delegate and progress are connected and before the run starts, so hooks set
        // here are in place for the first walk and the first application.
        if (prepare)
            prepare(*engine);
        runInspection(*engine, delegate, holders);
    }

    QStringList reportedPaths() const
    {
        QStringList out;
        if (delegate.finishResult)
            for (const PXResultController& r : *delegate.finishResult)
                out << r.path();
        return out;
    }

    // Declared before the engine on purpose of lifetime: members are destroyed in reverse order,
    // so the controller goes first and does not outlive the delegate and progress objects it
    // points to.
    FakeDelegate delegate;
    FakeProgress progress;
    // Kept after run() returns, so that a test can still ask the controller about its state.
    std::unique_ptr<PXInspectController> engine;
};

// Builds an expected line of a tab-separated table. An application or font line has 22 values;
// counted from 0, the kind is 0, product and version are 3 and 4, the path is 10 and the remark
// such as "OS" is 17. The section() calls below use these positions.
QString row(const QStringList& values)
{
    return values.join(QLatin1Char('\t'));
}

} // namespace

TEST_F(InspectRunTest, GoldenRunOverTheFixtureVolume)
{
    // Must equal the day of kNow; with no day or another one stored, the run would delete temp.dat
    // and the checks of the export would find nothing.
    settings()->setExeFileDate(QStringLiteral("20240305")); // a run earlier today: the export stays
    platform::FixedClock clock(kNow);
    run();

    const QString A = vol(QStringLiteral("Applications"));
    // Birth days are when the fixture was built, not kNow, so they are read from the files instead
    // of being written out.
    const auto born = [](const QString& p) { return birthDay(p); };
    const QString sv = vol(QStringLiteral("System/Library/CoreServices/SystemVersion.plist"));
    // The property list holds a tab and a newline in this text. The run has to turn both into
    // blanks, as tabs separate the values and newlines the lines of the result file.
    const QString copyright = QStringLiteral("© 2024 Eta Inc. All rights reserved.");
    // Depends on the machine the test runs on, so it is asked for; "-" is the expected text when
    // there is none.
    const QString address = PXUserDefaults::IPAddress2().value_or(QStringLiteral("-"));
    const QString F = vol(QStringLiteral("Library/Fonts"));

    const QMap<QString, QStringList> hrf = readSections(hrfPath());
    EXPECT_EQ(hrf.value(QStringLiteral("#HEADER")), QStringList{QStringLiteral("0\t20240305_102030\t-")});
    // Typed fields are never percent-decoded.
    EXPECT_EQ(hrf.value(QStringLiteral("#USERINFO")),
              QStringList{row({"개발팀%41", "MAC-01", "홍길동", "-", "-", "0",
                               QStringLiteral("내부 IP : %1<BR>외부 IP : 0.0.0.0<BR>%1<BR>%2<BR>%2").arg(address, kSummary), "N/A"})});
    // The file starts with the system row, follows with the applications in path order and ends
    // with the fonts. The version is the bundle's own, 3.2.1 for Alpha and not the checklist's
    // 3.0, whereas a font row shows the checklist's version. Epsilon's product gains "(OSX) " in
    // the fourth column; Zeta's already has it and gets no second one.
    const QStringList expectedRows{
        row({"1", "-", "Apple, Inc", "Mac OS Catalina", "10.15.7", "-", "-", "Apple, Inc", "Mac OS Catalina", "0", "-",
             born(sv), "-", "0", "-", "-", "-", "OS", born(sv), "-", "-", "-"}),
        row({"1", "101", "Alpha Soft", "Alpha Pro", "3.2.1", "Alpha.app", "Alpha.app", "Alpha Soft", "Alpha Pro", "150,000",
             A + "/Alpha.app", kLastUsed, "-", "0", "G1", "그래픽", "1", "-", born(A + "/Alpha.app"), "R1", "W1", "L1"}),
        row({"2", "0", "-", "AlphaHelper", "1.0", "AlphaHelper", "AlphaHelper.app", "-", "AlphaHelper", "0",
             A + "/Alpha.app/Contents/Helpers/AlphaHelper.app", kLastUsed, "-", "1", "-", "-", "-", "-",
             born(A + "/Alpha.app/Contents/Helpers/AlphaHelper.app"), "-", "-", "-"}),
        row({"1", "103", "Delta Co", "Delta Studio", "7.1", "Delta.app", "Delta.app", "Delta Co", "Delta Studio", "90,000",
             A + "/Delta.app", kLastUsed, "-", "상용", "-", "-", "-", "-", born(A + "/Delta.app"), "-", "-", "-"}),
        row({"2", "104", "Delta Co", "Delta Lite", "7.1", "Delta.app", "delta.APP", "Delta Co", "Delta Lite", "0",
             A + "/Delta.app", kLastUsed, "-", "2", "-", "-", "-", "-", born(A + "/Delta.app"), "-", "-", "-"}),
        row({"1", "0", "Eps Corp", "(OSX) Epsilon Tool", "1.0", "Eps.app", "Eps.app", "Eps Corp", "Epsilon Tool", "0",
             A + "/Epsilon.app", kLastUsed, "-", "0", "-", "-", "-", "-", born(A + "/Epsilon.app"), "-", "-", "-"}),
        row({"2", "0", copyright, "Office Suite", "16.0", "OfficeSuite", "Office Suite.app", copyright, "Office Suite", "0",
             A + "/Office Suite.app", kLastUsed, "-", "1", "-", "-", "-", "패키지", born(A + "/Office Suite.app"), "-", "-", "-"}),
        row({"2", "0", "Theta 0.9, Theta Labs", "Theta", "-", "Theta", "Theta.app", "Theta 0.9, Theta Labs", "Theta", "0",
             A + "/Theta.app", kLastUsed, "-", "1", "-", "-", "-", "-", born(A + "/Theta.app"), "-", "-", "-"}),
        row({"2", "U-7", "Zeta Corp", "(OSX) Zeta Draw", "2.0.1", "Zeta.app", "Other.app", "Zeta Corp", "(OSX) Zeta Draw",
             "50,000", A + "/Zeta.app", kLastUsed, "-", "1", "G9", "드로잉", "2", "-", born(A + "/Zeta.app"), "-", "-", "-"}),
        row({"9", "204", "Dup Co", "Dup Font", "3", "Dup.ttf", "-", "Dup Co", "Dup Font", "0", F + "/Dup.ttf", "-", "-", "-",
             "-", "-", "-", "-", born(F + "/Dup.ttf"), "-", "-", "-"}),
        row({"9", "201", "Sandoll", "나눔고딕", "1.0", "NanumGothic.ttf", "-", "Sandoll", "나눔고딕", "30,000",
             F + "/NanumGothic.ttf", "-", "-", "-", "-", "-", "-", "-", born(F + "/NanumGothic.ttf"), "-", "-", "-"}),
        row({"9", "202", "Sandoll", "Nanum Family", "2.0", "Nanum.ttf", "-", "Sandoll", "Nanum Family", "10,000",
             F + "/NanumGothic.ttf", "-", "-", "-", "-", "-", "-", "-", born(F + "/NanumGothic.ttf"), "-", "-", "-"}),
        row({"9", "203", "Me", "My Font", "1.1", "MyFont.ttf", "-", "Me", "My Font", "0", fontFolder() + "/MyFont.ttf", "-",
             "-", "-", "-", "-", "-", "-", born(fontFolder() + "/MyFont.ttf"), "-", "-", "-"}),
    };
    const QStringList rows = hrf.value(QStringLiteral("#SWLIST"));
    // Fatal, because the loop indexes both lists by the same number; the message prints the rows
    // found, as a bare count would not show which one is missing or extra.
    ASSERT_EQ(rows.size(), expectedRows.size()) << rows.join('\n').toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.at(i), expectedRows.at(i)) << "row " << i;

    // The records: main-checklist hits first, then the rest in the order found.
    ASSERT_TRUE(delegate.finishResult);
    // Flattens each record to one line, so that a difference in order or in any of the seven
    // values shows up in a single comparison.
    QStringList records;
    // The second arg() call takes six texts at once and fills %2 to %7 in one pass, so a percent
    // sign inside a value cannot be taken for a place marker.
    for (const PXResultController& r : *delegate.finishResult)
        records << QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(r.gubunTag()).arg(r.dbID(), r.product(), r.originalFile(),
                                                               r.exeFile(), r.installDate(), r.grade());
    // Same 13 results as in the file, ordered differently: 101, 103 and 104 come before the system
    // row. File names differ too: Zeta's record says Zeta.app where the file says Other.app. Kinds
    // 1 and 9 carry the grade "1단계", kind 2 an empty one.
    EXPECT_EQ(records, (QStringList{
                           "1|101|Alpha Pro|Alpha.app|Alpha.app|" + kLastUsed + "|1단계",
                           "1|103|Delta Studio|Delta.app|Delta.app|" + kLastUsed + "|1단계",
                           "2|104|Delta Lite|Delta.app|delta.APP|" + kLastUsed + "|",
                           "1|-|Mac OS Catalina|||" + born(sv) + "|1단계",
                           "2|0|AlphaHelper|AlphaHelper.app|AlphaHelper.app|" + kLastUsed + "|",
                           "1|0|(OSX) Epsilon Tool|Epsilon.app|Epsilon.app|" + kLastUsed + "|1단계",
                           "2|0|Office Suite|Office Suite.app|Office Suite.app|" + kLastUsed + "|",
                           "2|0|Theta|Theta.app|Theta.app|" + kLastUsed + "|",
                           "2|U-7|(OSX) Zeta Draw|Zeta.app|Zeta.app|" + kLastUsed + "|",
                           "9|204|Dup Font|Dup.ttf|Dup.ttf|-|1단계",
                           "9|201|나눔고딕|NanumGothic.ttf|NanumGothic.ttf|-|1단계",
                           "9|202|Nanum Family|NanumGothic.ttf|NanumGothic.ttf|-|1단계",
                           "9|203|My Font|MyFont.ttf|MyFont.ttf|-|1단계",
                       }));
    const PXResultController& alpha = delegate.finishResult->first();
    EXPECT_EQ(alpha.lastUesdDate()->date(), QDate(2023, 6, 15));
    EXPECT_EQ(alpha.createDate()->toString(QStringLiteral("yyyy-MM-dd")), born(A + "/Alpha.app"));
    EXPECT_EQ(alpha.web(), QStringLiteral("W1"));
    EXPECT_EQ(alpha.lic(), QStringLiteral("L1"));
    // Index 6 is Office Suite: three main-checklist hits, the system, AlphaHelper and Epsilon come
    // before it.
    EXPECT_EQ(delegate.finishResult->at(6).company(), copyright);
    EXPECT_EQ(delegate.finishResult->at(6).etc(), QStringLiteral("패키지"));

    // The executable export: unknown applications and user hits without a database ID.
    const QMap<QString, QStringList> exe = readSections(tempDat());
    // Four lines are AlphaHelper, Epsilon, Office Suite and Theta. The date is the fixed clock's
    // day.
    EXPECT_EQ(exe.value(QStringLiteral("#INFOMATION")),
              QStringList{QStringLiteral("Registry Count : 0\tEXE File Count : 4\tCreate Date : 20240305")});
    // Checked apart from its emptiness, since value() gives an empty list for a missing section as
    // well.
    EXPECT_TRUE(exe.contains(QStringLiteral("#REGI")));
    EXPECT_TRUE(exe.value(QStringLiteral("#REGI")).isEmpty());
    const QString helper = A + "/Alpha.app/Contents/Helpers/AlphaHelper.app";
    // Lines are numbered from 1 and hold company, product, version, bundle name, size, digest and
    // path. Size covers the regular files of the whole bundle, while the digest is that of the
    // main executable alone.
    EXPECT_EQ(exe.value(QStringLiteral("#EXE")),
              (QStringList{
                  row({"1", "-", "AlphaHelper", "1.0", "AlphaHelper.app", bundleSize(helper),
                       sha1Of(helper + "/Contents/MacOS/AlphaHelper"), helper}),
                  row({"2", "Eps Corp", "(OSX) Epsilon Tool", "1.0", "Epsilon.app", bundleSize(A + "/Epsilon.app"),
                       sha1Of(A + "/Epsilon.app/Contents/MacOS/Eps"), A + "/Epsilon.app"}),
                  row({"3", copyright, "Office Suite", "16.0", "Office Suite.app", bundleSize(A + "/Office Suite.app"),
                       sha1Of(A + "/Office Suite.app/Contents/MacOS/OfficeSuite"), A + "/Office Suite.app"}),
                  row({"4", "Theta 0.9, Theta Labs", "Theta", "-", "Theta.app", bundleSize(A + "/Theta.app"),
                       sha1Of(A + "/Theta.app/Contents/MacOS/Theta"), A + "/Theta.app"}),
              }));
    EXPECT_EQ(settings()->exeFileDate().toString(), QStringLiteral("20240305"));

    // The hand-over suite names the new file.
    const QVariantMap handOver = platform::SettingsDomain(PXInspectController::kHandOverSuite).readAll();
    EXPECT_EQ(handOver.value(QStringLiteral("HRFFolderPath")).toString(), settings()->HRFFolderPath());
    EXPECT_EQ(handOver.value(QStringLiteral("HRFFileName")).toString(), kRunFileName);

    // The delegate: started on the main thread, told of every record, told the end there.
    EXPECT_EQ(delegate.started, 1);
    EXPECT_TRUE(delegate.startedOnMain);
    // One for each record: 1 system row, 8 application rows and 4 font rows.
    EXPECT_EQ(delegate.updates, 13);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_TRUE(delegate.finishedOnMain);
    EXPECT_EQ(delegate.finishPath, hrfPath());
    EXPECT_EQ(delegate.alertTexts(), QStringList{QStringLiteral("점검을 완료했습니다.")});
    // The style is part of the expectation, as the text alone would not show where the alert
    // appears.
    EXPECT_EQ(delegate.alerts.first().style, PXInspectControllerDelegate::AlertStyle::SheetOnSecondWindow);
    // The whole final list went to the table before the finish alert covered it.
    EXPECT_EQ(delegate.endShown, 13);
    EXPECT_TRUE(delegate.endShownBeforeAlert);

    // Progress: 9 applications and 4 fonts (the folder's copy of Dup.ttf is the same file).
    EXPECT_EQ(progress.calls, (QStringList{"makeReady", "max 100", "finishReady"}));
    // Progress counts things examined, not results. The 13 here is 9 applications plus 4 font
    // files and equals the number of records by chance: Beta, Gamma and Helvetica give no row,
    // while Delta and NanumGothic give two. Starting at 0 makes 14 reports.
    QList<std::pair<qint64, qint64>> expectedCounts;
    for (qint64 i = 0; i <= 13; ++i)
        expectedCounts.append({i, 13});
    EXPECT_EQ(progress.counts, expectedCounts);
    // Product names are shown for the applications found in no checklist; the hits of either
    // checklist are absent.
    EXPECT_EQ(progress.products, (QStringList{"AlphaHelper", "Office Suite", "Theta"}));

    // The inspection log, read by the independent reader.
    const QByteArray json = fixtures::runTool(
        QStringLiteral("python3"),
        {QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/data/inspection_log.py"), Logger::sharedInstance()->filePath()});
    const QJsonObject logged = QJsonDocument::fromJson(json).object();
    const QJsonObject header = logged.value(QStringLiteral("header")).toObject();
    EXPECT_EQ(header.value(QStringLiteral("USER_NAME")).toString(), QStringLiteral("홍길동"));
    EXPECT_EQ(header.value(QStringLiteral("HRF_FILE")).toString(), kRunFileName);
    EXPECT_EQ(header.value(QStringLiteral("START_TIME")).toString(), QStringLiteral("2024-03-05 10:20:30"));
    // Equal to the start because the clock stands still for the whole run.
    EXPECT_EQ(header.value(QStringLiteral("END_TIME")).toString(), QStringLiteral("2024-03-05 10:20:30"));
    QStringList loggedPaths;
    for (const QJsonValue& v : logged.value(QStringLiteral("paths")).toArray())
        loggedPaths << v.toString();
    // Lists what was examined, including Beta, Gamma and Helvetica, which have no result row.
    // Helvetica.otf stands before Dup.ttf, so the fonts are not in plain name order; the
    // comparison is strict about the sequence.
    EXPECT_EQ(loggedPaths, (QStringList{A + "/Alpha.app", helper, A + "/Beta.app", A + "/Delta.app", A + "/Epsilon.app",
                                        A + "/Gamma.app", A + "/Office Suite.app", A + "/Theta.app", A + "/Zeta.app",
                                        F + "/Helvetica.otf", F + "/Dup.ttf", F + "/NanumGothic.ttf",
                                        fontFolder() + "/MyFont.ttf"}));
}

namespace {

// What a variant run left behind.
struct Outcome {
    // Looked up under the suite's file name, so variants that change "fileName" check path
    // instead.
    bool hrfWritten = false;
    QStringList rows;       // "#SWLIST" lines
    QStringList rowPaths;   // their PATH values
    bool tempDatKept = false;
    QMap<QString, QStringList> tempDat; // its sections, when kept
    QStringList alerts;
    // Owns a share of the log capture, so it can still be called after the run has ended.
    std::function<int(const QString&)> logged; // how many log lines hold a text
    // True when the delegate was handed a list of records at the end. A stop, a missing main
    // checklist and ending the application leave it false.
    bool toldWithResult = false;
    // Empty when no result file was saved, even if records were delivered.
    std::optional<QString> path;
    int terminated = 0;
    QList<bool> runningFlags;
    // Day stored by the run as that of its last export, as yyyyMMdd.
    QString exeTime;
};

// Compares the first column of each line: 1 or 2 for the system and applications, 9 for fonts.
int countKind(const QStringList& rows, const QString& kind)
{
    int n = 0;
    for (const QString& r : rows)
        if (r.section(QLatin1Char('\t'), 0, 0) == kind)
            ++n;
    return n;
}

// One line of the table in RunVariants. The parts are applied in a fixed order: the suite's SetUp,
// settings, before, prepare during run(), then check on the collected outcome.
struct Variant {
    const char* name;
    // An invalid QVariant removes the key instead of setting it, which is not the same as storing
    // "0".
    QVariantMap settings;                      // on top of the suite's
    std::optional<QStringList> holders;
    // Runs after SetUp has written databases and folders, so what it deletes or damages stays that
    // way for the run.
    std::function<void()> before;              // changes to the fixture
    std::function<void(PXInspectController&)> prepare;
    std::function<void(const Outcome&)> check;
};

} // namespace

TEST_F(InspectRunTest, RunVariants)
{
    const QString A = vol(QStringLiteral("Applications"));
    const QString tools = vol(QStringLiteral("Users/kim/Tools"));
    const QString today = QStringLiteral("20240305");

    // Expected counts build on the 13 rows of the golden run: 1 system, 8 application and 4 font
    // rows. A variant that adds or drops something can be checked against that sum.
    const QList<Variant> variants{
        {"standard scopes: the Applications folder only", {}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             EXPECT_TRUE(o.hrfWritten);
             EXPECT_EQ(o.rows.size(), 13);
             EXPECT_EQ(o.logged(QStringLiteral("정밀검사-오직폰트만검사 함수")), 1);
             EXPECT_EQ(o.logged(QStringLiteral("필터리스트 없음")), 0);
             EXPECT_EQ(o.logged(QStringLiteral("폰트리스트없음")), 0);
             EXPECT_FALSE(o.rowPaths.contains(tools + "/Iota.app"));
             EXPECT_FALSE(o.rowPaths.contains(tools + "/Alpha.app"));
         }},
        {"precision scopes: the whole volume; every copy adds a row",
         {{"detailSearch", "1"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // The 13 standard rows plus Iota and the second Alpha.app, both below
             // Users/kim/Tools.
             EXPECT_EQ(o.rows.size(), 15);
             EXPECT_TRUE(o.rowPaths.contains(tools + "/Iota.app"));
             EXPECT_EQ(o.rowPaths.count(tools + "/Alpha.app"), 1);
             EXPECT_EQ(o.rowPaths.count(A + "/Alpha.app"), 1);
         }},
        {"overlap search: a second copy of a product adds nothing",
         {{"detailSearch", "1"}, {"overlapSearch", "1"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // One fewer than without the setting: Iota is added, but the Alpha.app in Tools falls
             // away because product 101 was already found in Applications.
             EXPECT_EQ(o.rows.size(), 14);
             EXPECT_EQ(o.rowPaths.count(A + "/Alpha.app"), 1);
             EXPECT_FALSE(o.rowPaths.contains(tools + "/Alpha.app")); // neither a hit nor unknown
             EXPECT_TRUE(o.rowPaths.contains(tools + "/Iota.app"));
         }},
        {"fonts only: no application query, no system row",
         {{"onlyFontSearch", "1"}, {"exeTime", "20240305"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // Rows 204, 201, 202 and 203; the system row goes too, not just the applications.
             EXPECT_EQ(o.rows.size(), 4);
             EXPECT_EQ(countKind(o.rows, "9"), 4);
             // The stored day equals the clock's, so an export that was written is also left in
             // place and can be read.
             EXPECT_TRUE(o.tempDatKept); // fonts-only runs export too, with no line
             EXPECT_EQ(o.tempDat.value(QStringLiteral("#INFOMATION")),
                       QStringList{QStringLiteral("Registry Count : 0\tEXE File Count : 0\tCreate Date : 20240305")});
             EXPECT_TRUE(o.tempDat.contains(QStringLiteral("#EXE")));
             EXPECT_TRUE(o.tempDat.value(QStringLiteral("#EXE")).isEmpty());
         }},
        {"two volumes: a system row for each, in volume order; each volume's Applications folder",
         {{"selectedVolumes", QStringList{g_volume, g_external}}, {"fontSearch", "0"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             QStringList systems;
             // Column 17 marks system rows with "OS"; columns 3 to 4 come out as product and
             // version with the tab between them.
             for (const QString& r : o.rows)
                 if (r.section(QLatin1Char('\t'), 17, 17) == QLatin1String("OS"))
                     systems << r.section(QLatin1Char('\t'), 3, 4);
             EXPECT_EQ(systems, (QStringList{"Mac OS Catalina\t10.15.7", "(OSX) Mac OS X\t13.4"}));
             // Without fonts the first volume gives 9 rows; the second adds its system row and
             // Lambda.
             EXPECT_EQ(o.rows.size(), 11);
             EXPECT_TRUE(o.rowPaths.contains(g_external + "/Applications/Lambda.app"));
             EXPECT_FALSE(o.rowPaths.contains(g_external + "/Tools/Mu.app"));
         }},
        {"no font search: applications only",
         {{"fontSearch", "0"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // The golden 13 less the 4 font rows.
             EXPECT_EQ(o.rows.size(), 9);
             EXPECT_EQ(countKind(o.rows, "9"), 0);
         }},
        {"no query at all: header and user information only",
         {{"fontSearch", "0"}, {"onlyFontSearch", QVariant()}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             EXPECT_TRUE(o.hrfWritten);
             // Compare the variant before: with "onlyFontSearch" stored as "0" there are 9 rows,
             // while removing the key leaves the run with nothing to search, system row included.
             // It still ends as completed and writes its file.
             EXPECT_TRUE(o.rows.isEmpty());
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("점검을 완료했습니다.")});
         }},
        {"copyright holders: other holders' hits add nothing and are not unknown",
         {}, QStringList{QStringLiteral("Alpha Soft")}, {}, {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.rowPaths.count(A + "/Alpha.app"), 1);
             EXPECT_FALSE(o.rowPaths.contains(A + "/Delta.app"));
             EXPECT_EQ(countKind(o.rows, "9"), 0); // no font query
             // From the golden 13 the two Delta rows and the four fonts fall away. The system row,
             // the unknown applications and the hits of the user's checklist remain beside Alpha.
             EXPECT_EQ(o.rows.size(), 7);
         }},
        {"stop after the third application: no file, told with nothing",
         {{"exeTime", "20240305"}}, std::nullopt, {},
         [](PXInspectController& e) {
             e.setApplicationHookForTesting([](int position) {
                 // Positions count from 1, so the stop is posted from within the run at its third
                 // application.
                 if (position == 3)
                     platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
             });
         },
         [&](const Outcome& o) {
             EXPECT_FALSE(o.hrfWritten);
             // The stored day is today, so a finished run would have kept the export; its absence
             // therefore comes from the stop and not from the rule about the first export of a
             // day.
             EXPECT_FALSE(o.tempDatKept);
             EXPECT_FALSE(o.toldWithResult);
             EXPECT_FALSE(o.path);
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("점검을 중단하였습니다.")});
         }},
        {"missing main checklist: an alert says so, no file",
         {{"exeTime", "20240305"}}, std::nullopt, [] { writeDatabases(false); }, {},
         [&](const Outcome& o) {
             EXPECT_FALSE(o.hrfWritten);
             // Today's day is stored here as well, which rules out the first-export rule as the
             // reason for the missing file.
             EXPECT_FALSE(o.tempDatKept);
             EXPECT_FALSE(o.toldWithResult);
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("체크리스트 없음")});
             EXPECT_EQ(o.logged(QStringLiteral("체크리스트 없음 ")), 1);
         }},
        {"missing filter list: logged, nothing filtered",
         {}, std::nullopt, [] { QFile::remove(settings()->filterFilePath()); }, {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.logged(QStringLiteral("필터리스트 없음")), 1);
             // Gamma joins the 13 rows, as no entry holds it back.
             EXPECT_EQ(o.rows.size(), 14);
             EXPECT_TRUE(o.rowPaths.contains(A + "/Gamma.app"));
         }},
        {"missing font checklist: logged, the fonts are examined but none matches",
         {}, std::nullopt, [] { QFile::remove(settings()->fontListFilePath()); }, {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.logged(QStringLiteral("폰트리스트없음")), 1);
             EXPECT_EQ(o.logged(QStringLiteral("정밀검사-오직폰트만검사 함수")), 1);
             EXPECT_EQ(countKind(o.rows, "9"), 0);
             // The four font hits are gone; system and application rows are untouched.
             EXPECT_EQ(o.rows.size(), 9);
         }},
        {"first export of a day is removed and the day recorded",
         {}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             EXPECT_TRUE(o.hrfWritten);
             EXPECT_FALSE(o.tempDatKept);
             // The day is recorded although the file is removed, and that is what lets the next
             // run of the same day keep its export.
             EXPECT_EQ(o.exeTime, today);
         }},
        {"an export of another day counts as none",
         {{"exeTime", "20240304"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // 20240304 is the day before kNow, so it is treated like no day at all: export
             // removed, today stored.
             EXPECT_FALSE(o.tempDatKept);
             EXPECT_EQ(o.exeTime, today);
         }},
        {"a result file that cannot be written: alert, records without a path",
         {}, std::nullopt,
         [] {
             // The result folder is a plain file: nothing can be saved in it.
             const QString hrf = settings()->HRFFolderPath();
             QDir(hrf).removeRecursively();
             // Takes the folder's place with a plain file, which makes saving fail for any user,
             // even one whom permissions would not stop.
             fixtures::writeText(hrf, "not a folder");
         },
         {},
         [&](const Outcome& o) {
             // The failure alert replaces the one for completion; the records are still delivered
             // so that the findings are not lost.
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("결과 파일을 저장하지 못했습니다.")});
             EXPECT_TRUE(o.toldWithResult);
             EXPECT_FALSE(o.path);
         }},
        {"a file name that would leave the folder stays inside it",
         {{"fileName", "../../evil_mac.hrf"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // The slashes become underscores: ../../evil_mac.hrf turns into the single name
             // .._.._evil_mac.hrf directly in the result folder.
             EXPECT_EQ(o.path, settings()->HRFFolderPath() + QStringLiteral("/.._.._evil_mac.hrf"));
             EXPECT_TRUE(QFileInfo::exists(*o.path));
         }},
        {"no usable file name: alert, no path",
         {{"fileName", ".."}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             // ".." has no slash to replace and would still mean the parent folder, so it is
             // refused and handled like a failed save.
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("결과 파일을 저장하지 못했습니다.")});
             EXPECT_FALSE(o.path);
         }},
        {"end after search: the application ends instead of being told",
         {{"endAfterSearch", "1"}}, std::nullopt, {}, {},
         [&](const Outcome& o) {
             EXPECT_TRUE(o.hrfWritten);
             EXPECT_EQ(o.terminated, 1);
             // The running flag was reported once, as false, before the application ended.
             EXPECT_EQ(o.runningFlags, QList<bool>{false});
             EXPECT_FALSE(o.toldWithResult);
             EXPECT_EQ(o.alerts, QStringList{QStringLiteral("점검을 완료했습니다.")});
         }},
    };

    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // The framework calls SetUp once for the test, not for each entry of the table, so the
        // state is rebuilt here; the first entry simply gets it twice.
        SetUp();
        for (auto it = v.settings.begin(); it != v.settings.end(); ++it) {
            // An invalid value stands for "key not present", the case the variant without any
            // query depends on.
            if (it.value().isValid())
                settings()->setObject(it.value(), it.key());
            else
                settings()->removeObjectForKey(it.key());
        }
        if (v.before)
            v.before();
        // The fakes gather calls over their lifetime, so the delegate and the progress counts are
        // emptied or the next outcome would include the last one.
        delegate.reset();
        progress.counts.clear();
        // Made before the run so that it sees its lines, and shared because the outcome's lambda
        // uses it afterwards.
        auto log = std::make_shared<platform::LogCapture>();
        {
            // The block ends the fixed clock before the results are examined.
            platform::FixedClock clock(kNow);
            run(v.holders, v.prepare);
        }
        Outcome o;
        o.logged = [log](const QString& text) { return log->count(text); };
        o.hrfWritten = QFileInfo::exists(hrfPath());
        o.rows = readSections(hrfPath()).value(QStringLiteral("#SWLIST"));
        for (const QString& r : o.rows)
            o.rowPaths << r.section(QLatin1Char('\t'), 10, 10);
        // Read before the next SetUp, which removes the result folder with everything in it.
        o.tempDatKept = QFileInfo::exists(tempDat());
        o.tempDat = readSections(tempDat());
        o.alerts = delegate.alertTexts();
        o.toldWithResult = delegate.finishResult.has_value();
        o.path = delegate.finishPath;
        o.terminated = delegate.terminated;
        o.runningFlags = delegate.runningFlags;
        o.exeTime = settings()->exeFileDate().toString();
        // Holds for the stopped variant as well: the request must be taken back by the end of a
        // run, or it would carry on into a later one.
        EXPECT_FALSE(engine->stopRequestedForTesting());
        v.check(o);
        // The controller is gone before the next pass deletes and rewrites the folders and
        // databases it works with.
        engine.reset();
        // The suite's result folder again, for the next variant.
        QFile::remove(settings()->HRFFolderPath());
    }
}

TEST_F(InspectRunTest, ForcedRunShowsNoFinishAlert)
{
    // The delegate reports a forced run; it completes and saves as usual, but the alert for
    // completion is left out.
    delegate.force = true;
    run();
    EXPECT_TRUE(delegate.alerts.isEmpty());
    EXPECT_EQ(delegate.finishPath, hrfPath());
}

TEST_F(InspectRunTest, SecondRunOfTheDayKeepsTheExport)
{
    // Covers both runs, so they fall on the same day whatever the real time is.
    platform::FixedClock clock(kNow);
    // SetUp stores no export day, so this run counts as the first: its temp.dat is removed and the
    // day recorded for the second.
    run();
    EXPECT_FALSE(QFileInfo::exists(tempDat()));
    EXPECT_EQ(settings()->exeFileDate().toString(), QStringLiteral("20240305"));
    delegate.reset();
    run();
    EXPECT_TRUE(QFileInfo::exists(tempDat()));
    // The same four applications the golden run exports, so the file kept is a full export and not
    // a leftover.
    EXPECT_EQ(readSections(tempDat()).value(QStringLiteral("#EXE")).size(), 4);
}

TEST_F(InspectRunTest, ScopesOfTheWalks)
{
    // Checks which folders are handed to each walk rather than what is found there, so the
    // start-up volume can take part although its contents are unknown.
    struct Case {
        const char* name;
        QStringList volumes;
        QVariantMap settings;
        // One inner list for each walk, in the order they start, holding the folders given to that
        // walk.
        QList<QStringList> walks;
    } cases[] = {
        // "/" gives "/Applications", not "//Applications".
        {"standard run over the start-up volume and another: their Applications folders",
         {"/", g_volume}, {{"fontSearch", "0"}}, {{"/Applications", g_volume + "/Applications"}}},
        {"standard run with fonts: the volumes for the fonts, then the Applications folders",
         {g_volume, g_external}, {}, {{g_volume, g_external}, {g_volume + "/Applications", g_external + "/Applications"}}},
        {"precision run with fonts: one walk of the volumes serves both",
         {g_volume, g_external}, {{"detailSearch", "1"}}, {{g_volume, g_external}}},
        {"fonts only: the volumes",
         {g_volume}, {{"onlyFontSearch", "1"}}, {{g_volume}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings()->setObject(c.volumes, QStringLiteral("selectedVolumes"));
        // Laid over the settings of SetUp, where font search is on; that is why the cases with
        // empty settings expect two walks.
        for (auto it = c.settings.begin(); it != c.settings.end(); ++it)
            settings()->setObject(it.value(), it.key());
        delegate.reset();
        QList<QStringList> walks;
        // The hook writes into a local list, which works because run() comes back after the walks
        // are over.
        run(std::nullopt, [&](PXInspectController& e) { e.setQueryHookForTesting([&](const QStringList& s) { walks << s; }); });
        EXPECT_EQ(walks, c.walks);
        // Shows that the run went on to save its result and did not end at the walk.
        EXPECT_TRUE(delegate.finishPath);
    }
}

TEST_F(InspectRunTest, StopDuringTheWalkEndsTheRunAsStopped)
{
    // The stop arrives as the walk starts: the unfinished walk is never taken as an
    // empty result, so the run ends as stopped.
    run(std::nullopt, [](PXInspectController& e) {
        e.setQueryHookForTesting(
            [](const QStringList&) { platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop); });
    });
    EXPECT_EQ(delegate.finished, 1);
    // No value at all, as distinct from an empty list, which would mean a finished run without
    // findings.
    EXPECT_FALSE(delegate.finishResult);
    EXPECT_FALSE(QFileInfo::exists(hrfPath()));
    EXPECT_TRUE(progress.counts.isEmpty()); // the matching pass never began
    EXPECT_EQ(delegate.alertTexts(), QStringList{QStringLiteral("점검을 중단하였습니다.")});
}

TEST_F(InspectRunTest, AStoppedRunIsReportedOnlyOnceItsWorkersAreDone)
{
    // The second bundle's executable is big enough that reading it ahead lasts well
    // past the stop at the first bundle. The end may be reported only when no thread
    // of the run but the run thread itself is left.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString apps = other.path() + QStringLiteral("/Applications");
    fixtures::writePlists({
        {apps + "/A.app/Contents/Info.plist", false, "{'CFBundleExecutable': 'A', 'CFBundleShortVersionString': '1'}"},
        {apps + "/B.app/Contents/Info.plist", true, "{'CFBundleExecutable': 'B', 'CFBundleShortVersionString': '1'}"},
    });
    // Tiny, so the run reaches its first bundle and the stop while the large file of the second is
    // still being read.
    fixtures::writeFile(apps + "/A.app/Contents/MacOS/A", 100, 41);
    fixtures::makeDirs(apps + QStringLiteral("/B.app/Contents/MacOS"));
    QFile big(apps + QStringLiteral("/B.app/Contents/MacOS/B"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // That is 134,217,728 bytes; reading them takes time although the file occupies next to
    // nothing.
    ASSERT_TRUE(big.resize(qint64(128) * 1024 * 1024)); // sparse: no disk space
    big.close();
    settings()->setObject(QStringList{other.path()}, QStringLiteral("selectedVolumes"));
    // Leaves the two bundles as the whole work, so no font examination can blur the thread count.
    settings()->setObject(QStringLiteral("0"), QStringLiteral("fontSearch"));

    // Counted before run() creates the controller, so threads that were there anyway are not held
    // against the run.
    const qsizetype before = threadCount();
    std::optional<qsizetype> whenTold;
    // The count has to be taken inside the callback; after run() returns, late workers might have
    // finished and the test would pass regardless.
    delegate.onFinish = [&] { whenTold = threadCount(); };
    run(std::nullopt, [](PXInspectController& e) {
        e.setApplicationHookForTesting([](int position) {
            if (position == 1)
                platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
        });
    });
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(delegate.finishResult);
    EXPECT_FALSE(QFileInfo::exists(hrfPath()));
    // Fatal, because the next check reads the optional, which is empty if the delegate was not
    // told.
    ASSERT_TRUE(whenTold);
    // The one extra thread allowed is the run thread, which is making the report at that moment.
    EXPECT_LE(*whenTold, before + 1) << "told of the end while workers of the run were still busy";
}

TEST_F(InspectRunTest, ExecutableNamesAndDigestsNeverLeaveTheBundle)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString apps = other.path() + QStringLiteral("/Applications");
    // Its digest is in the user checklist under U-7. If the link in Link.app were followed, that
    // bundle would turn into a hit for Zeta Draw.
    const QString zetaExe = exePath(QStringLiteral("Applications/Zeta.app"), QStringLiteral("ZetaBin"));
    fixtures::writePlists({
        {apps + "/Dir.app/Contents/Info.plist", false, "{'CFBundleExecutable': 'Dir', 'CFBundleShortVersionString': '1'}"},
        {apps + "/Fifo.app/Contents/Info.plist", true, "{'CFBundleExecutable': 'Fifo', 'CFBundleShortVersionString': '1'}"},
        {apps + "/Kappa.app/Contents/Info.plist", false, "{'CFBundleExecutable': '../Kappa', 'CFBundleShortVersionString': '1'}"},
        {apps + "/Link.app/Contents/Info.plist", false, "{'CFBundleExecutable': 'Link', 'CFBundleShortVersionString': '1'}"},
        {apps + "/Plain.app/Contents/Info.plist", true, "{'CFBundleExecutable': 'Plain', 'CFBundleShortVersionString': '1'}"},
    });
    // The executable folder is a link; the executable is a FIFO; the name climbs out of
    // the executable folder; the executable is a link to a file a user-checklist digest names.
    fixtures::writeFile(other.path() + "/elsewhere/Dir", 100, 31);
    // The file Dir can be reached through the linked folder, so a refusal comes from the link and
    // not from a missing file.
    fixtures::makeSymlink(other.path() + "/elsewhere", apps + "/Dir.app/Contents/MacOS");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so code that
    // opened it without checking the file type could hang the run.
    fixtures::makeFifo(apps + "/Fifo.app/Contents/MacOS/Fifo");
    // Contents/MacOS/../Kappa resolves to this file. It exists, so "-" in the result shows the
    // name was refused, not that the file was not found.
    fixtures::writeFile(apps + "/Kappa.app/Contents/Kappa", 100, 32);
    fixtures::makeSymlink(zetaExe, apps + "/Link.app/Contents/MacOS/Link");
    // The ordinary case beside the four refused ones; without it a run that digested nothing would
    // pass too.
    fixtures::writeFile(apps + "/Plain.app/Contents/MacOS/Plain", 70000, 33);
    settings()->setObject(QStringList{other.path()}, QStringLiteral("selectedVolumes"));
    settings()->setObject(QStringLiteral("0"), QStringLiteral("fontSearch"));
    // Same day as the fixed clock below, so the export with the digests is kept.
    settings()->setExeFileDate(QStringLiteral("20240305"));
    platform::LogCapture log;
    {
        platform::FixedClock clock(kNow);
        run();
    }
    // Once for each application whose executable cannot be digested.
    EXPECT_EQ(log.count(QStringLiteral("파일이 존재하지 않는다!!!!!!!!!")), 4);

    // All five are unknown (the link does not reach the user checklist by its digest).
    const QStringList rows = readSections(hrfPath()).value(QStringLiteral("#SWLIST"));
    // No system row here, as this volume has no system version file. The size check is fatal
    // because a row is picked by index below.
    ASSERT_EQ(rows.size(), 5) << rows.join('\n').toStdString();
    EXPECT_EQ(countKind(rows, QStringLiteral("2")), 5);
    // Rows follow the path order Dir, Fifo, Kappa, Link, Plain, so index 2 is Kappa; column 5
    // holds the executable name.
    EXPECT_EQ(rows.at(2).section('\t', 5, 5), QStringLiteral("-")); // Kappa: no usable executable name
    QStringList digests;
    // Columns 4 and 6 of an export line are bundle name and digest, giving texts such as
    // "Dir.app=-". An application without a digest keeps its line.
    for (const QString& line : readSections(tempDat()).value(QStringLiteral("#EXE")))
        digests << line.section('\t', 4, 4) + QLatin1Char('=') + line.section('\t', 6, 6);
    EXPECT_EQ(digests, (QStringList{"Dir.app=-", "Fifo.app=-", "Kappa.app=-", "Link.app=-",
                                    "Plain.app=" + sha1Of(apps + "/Plain.app/Contents/MacOS/Plain")}));

    // The digest operations against sha1sum and md5sum.
    PXInspectController e;
    const QString plain = apps + QStringLiteral("/Plain.app");
    const platform::BundleInfo info = platform::BundleInfo::read(plain);
    // Called directly on a controller that has not run, with the bundle information read
    // beforehand; the outside tools give the expected value.
    EXPECT_EQ(e.getSHA1(plain, info), sha1Of(plain + "/Contents/MacOS/Plain"));
    EXPECT_EQ(e.getMD5(plain, info), md5Of(plain + "/Contents/MacOS/Plain"));
    // Both digest methods must answer with no value for these four, so that a caller can tell "not
    // digested" from a real digest.
    for (const char* name : {"Dir.app", "Fifo.app", "Kappa.app", "Link.app"}) {
        const QString path = apps + QLatin1Char('/') + QLatin1String(name);
        EXPECT_FALSE(e.getSHA1(path, platform::BundleInfo::read(path))) << name;
        EXPECT_FALSE(e.getMD5(path, platform::BundleInfo::read(path))) << name;
    }
}
