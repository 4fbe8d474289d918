// The engine's indexed matching against a straightforward scan of every record per
// application and per font file, on randomly generated bundles and databases full of
// near-misses (letter case, ".app" in odd places, "NULL" versions, shared digests):
// the same rows in the same order, the same records in the same order, the same
// executable-list lines.
#include "InspectFixture.h"

#include "agent/PXResultController.h"
#include "platform/Clock.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace inspecttest;

namespace {

// Serves both as the name handed to the engine in the run settings and as the name under which the
// tests read the result back, so the two cannot drift apart.
const QString kOracleFileName = QStringLiteral("oracle_mac.hrf");

// An absent optional means the key is left out of the Info.plist, which the rules treat
// differently from an empty string: an app without a version never matches a main entry, while one
// with the version "" can match an entry such as ".9".
struct App {
    QString name;                       // "App017.app"
    std::optional<QString> exe;         // CFBundleExecutable
    std::optional<QString> version;     // CFBundleShortVersionString
    std::optional<QString> bundleName;  // CFBundleName
    int content = -1;                   // executable file content from the pool, -1: none
    QString path;
};

// Every row is a list of columns. The main and font rows have 17 columns in the order of Main, the
// user rows 16 in the order of User, and the filter rows only four, with the version at 2 and the
// executable at 3.
struct Db {
    QList<QStringList> main, user, filter, fonts;
};

// An absent holders list means no restriction. A present one limits the main entries to the listed
// companies, leaves user entries alone, and makes the test expect no font rows.
struct Scenario {
    bool overlap;
    bool useHash;
    std::optional<QStringList> holders;
};

// Section columns by position, as the files hold them.
enum Main { M_DB_ID, M_COMPANY, M_PRODUCT, M_VERSION, M_ORIGINAL, M_EXE, M_DC, M_DP, M_PRICE, M_SW_TYPE, M_GRP_ID,
            M_GRP_NAME, M_GRP_SEQ, M_REG_PATH, M_REG, M_WEB, M_LIC };
enum User { U_DB_ID, U_COMPANY, U_PRODUCT, U_VERSION, U_ORIGINAL, U_EXE, U_DISP_COMPANY, U_DP, U_PRICE, U_SW_TYPE,
            U_GRP_ID, U_GRP_NAME, U_GRP_SEQ, U_REG_PATH, U_FILE_SIZE, U_SHA1 };

// Takes one draw from the generator, so adding, dropping or reordering calls changes all data
// generated after that point for a given seed. The pool must not be empty.
QString pick(QRandomGenerator& rng, const QStringList& pool)
{
    return pool.at(rng.bounded(int(pool.size())));
}

// ---- the straightforward scan, from the rules as written ----------------------------

std::optional<QString> first(const std::optional<QString>& v)
{
    // Only a missing version gives an absent result. Splitting keeps empty parts, so both "" and
    // ".5" yield a present but empty first part, and "2.0.1" yields "2".
    if (!v)
        return std::nullopt;
    return v->split(QLatin1Char('.')).first();
}

// The last component without its extension (a leading dot is no extension).
QString withoutExtension(const QString& s)
{
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // The dot must lie at least one character past the last slash. In "Alpha.app" the slash is at
    // -1 and the dot at 5, giving "Alpha"; in ".app" the dot is at 0, which is not greater than 0,
    // so the name stays whole. Only one extension goes: "Delta.app.app" becomes "Delta.app".
    return dot > slash + 1 ? s.left(dot) : s;
}

// Rows and records hold the same lines but may differ in order, because main hits move to the
// front of the records while the rows stay in the order they were found.
struct Expected {
    QStringList rows;     // GUBUN|DB_ID|COMPANY|PRODUCT|VERSION|PATH
    QStringList records;  // the same for the records, in list order
    QStringList exeLines; // COMPANY|PRODUCT|PATH
    int mainHits = 0, userHits = 0, unknown = 0, fontHits = 0;
};

// Absent and empty both become a dash, as in the result file.
QString dashed(const std::optional<QString>& v)
{
    return v && !v->isEmpty() ? *v : QStringLiteral("-");
}

// Each app passes through the filter, the main entries, the user entries and finally the unknown
// case, and an earlier stage can end the search for it. The fonts follow after all apps. It is
// kept as plain nested loops on purpose of comparison: sharing lookup code with the engine would
// let both sides agree on the same error.
Expected scan(const QList<App>& apps, const QList<std::pair<QString, QString>>& fontFiles, const Db& db,
              const Scenario& sc, const QStringList& digests)
{
    Expected out;
    // Lives across all apps, so with the overlap option a product found in one bundle also
    // suppresses the same product in a later bundle.
    QList<std::pair<QString, QString>> stored; // PRODUCT, COMPANY of every row so far
    // Counts the main hits placed so far. If the rows come as main A, user B, main C, then A goes
    // to 0, B to the end and C to 1, which gives the records A, C, B.
    qsizetype insertAt = 0;
    const auto add = [&](const QString& kind, const QString& id, const QString& company, const QString& product,
                         const QString& version, const QString& path, bool front) {
        const QString line = QStringList{kind, id.isEmpty() ? "-" : id, company.isEmpty() ? "-" : company,
                                         product.isEmpty() ? "-" : product, version, path}
                                 .join(QLatin1Char('|'));
        out.rows << line;
        // Stored with the same dashes as the written row, so that holds() compares like with like.
        stored.append({product.isEmpty() ? "-" : product, company.isEmpty() ? "-" : company});
        if (front)
            out.records.insert(insertAt++, line);
        else
            out.records << line;
    };
    // Empty texts are turned into dashes before the lookup; without this an entry with an empty
    // company would never be recognised as a duplicate of its own stored row.
    const auto holds = [&](const QString& product, const QString& company) {
        return stored.contains(std::pair{product.isEmpty() ? QStringLiteral("-") : product,
                                         company.isEmpty() ? QStringLiteral("-") : company});
    };
    const auto commercial = [](const QString& t) { return t == "0" || t == QStringLiteral("상용") ? "1" : "2"; };

    if (!apps.isEmpty()) {
        for (const App& app : apps) {
            // Without an executable file there is nothing to digest, so such an app can match a
            // user entry by name only.
            const std::optional<QString> digest =
                app.exe && app.content >= 0 ? std::optional<QString>(digests.at(app.content)) : std::nullopt;
            bool filtered = false;
            for (const QStringList& r : db.filter) {
                // This removes every ".app" wherever it stands, unlike withoutExtension().
                // "Alpha.app.app" therefore filters the executable "alpha", whereas "Delta.app" is
                // reduced to "delta" and does not filter an executable that is itself called
                // "Delta.app".
                if (app.exe && app.exe->toLower() == r.at(3).toLower().remove(QStringLiteral(".app"))
                    && first(app.version) && first(r.at(2)) == first(app.version))
                    filtered = true;
            }
            if (filtered)
                continue;
            // The first flag records that some main entry bears the app's name, the second that a
            // duplicate ended the search. Either one keeps the app out of the user entries and the
            // unknown rows.
            bool known = false, finished = false;
            for (const QStringList& r : db.main) {
                const QString e = r.at(M_EXE).toLower();
                const qsizetype at = e.indexOf(QStringLiteral(".app"));
                // The first ".app" has to be the very end, so "alpha.app.bak", "alpha.appx" and
                // "delta.app.app" are passed over. The test for a negative position is needed for
                // three-letter names: for "eps" the search gives -1 and size minus 4 is also -1,
                // so the comparison alone would accept it.
                if (at < 0 || at != e.size() - 4)
                    continue;
                if (!app.exe || app.exe->toLower() != withoutExtension(r.at(M_EXE)).toLower())
                    continue;
                // Set before the version and holder checks. An app whose name is in the main
                // entries but whose version or company does not fit gets no row at all, instead of
                // being reported as unknown.
                known = true;
                const QString v = r.at(M_VERSION);
                // Entries with these versions never give a row, yet they still mark the app as
                // known.
                if (v.toLower() == "null" || v.isEmpty() || v == "0")
                    continue;
                // Only the first parts count: "1.5" fits an entry "1.2.3", while "10.2" does not
                // fit "1.0".
                if (!first(app.version) || first(v) != first(app.version))
                    continue;
                if (sc.holders && !sc.holders->contains(r.at(M_COMPANY)))
                    continue;
                // A duplicate ends the whole search for this app, not just this entry. Rows
                // already added for the app stay, but later entries are not looked at even if
                // their products are new.
                if (sc.overlap && holds(r.at(M_PRODUCT), r.at(M_COMPANY))) {
                    finished = true;
                    break;
                }
                // The version shown is the one found in the bundle, not the one in the matching
                // entry.
                add(commercial(r.at(M_SW_TYPE)), r.at(M_DB_ID), r.at(M_COMPANY), r.at(M_PRODUCT), dashed(app.version),
                    app.path, true);
                ++out.mainHits;
            }
            if (finished || known)
                continue;
            bool userHit = false;
            for (const QStringList& r : db.user) {
                const QString key = withoutExtension(r.at(U_EXE));
                // User entries need no ".app" ending and their version is not compared, so
                // "Beta.zip" and plain "Beta" both match the executable "beta".
                const bool byName = app.exe && app.exe->toLower() == key.toLower();
                // The placeholders "-" and "" in the digest column cannot equal a 40-character
                // digest, so they never match. A digest shared by several bundles matches each of
                // them whatever its name.
                const bool byHash = digest && sc.useHash && r.at(U_SHA1) == *digest;
                if (!byName && !byHash)
                    continue;
                // The prefix has to be added before the duplicate check, since the stored rows
                // carry it: "Tool" is looked up as "(OSX) Tool", while "(OSX) Tool2" is left as it
                // is.
                const QString product = r.at(U_PRODUCT).contains("(OSX)") ? r.at(U_PRODUCT) : "(OSX) " + r.at(U_PRODUCT);
                if (sc.overlap && holds(product, r.at(U_DISP_COMPANY))) {
                    finished = true;
                    break;
                }
                add(commercial(r.at(U_SW_TYPE)), r.at(U_DB_ID), r.at(U_DISP_COMPANY), product, dashed(app.version),
                    app.path, false);
                // Only user entries without a real id are listed among the executables; one with
                // an id such as "U7" gives a row but no line here.
                if (r.at(U_DB_ID).isEmpty() || r.at(U_DB_ID) == "0")
                    out.exeLines << QStringList{dashed(r.at(U_DISP_COMPANY)), product, app.path}.join('|');
                userHit = true;
                ++out.userHits;
            }
            if (finished || userHit)
                continue;
            // A bundle name that is present wins even over the folder name; otherwise "App017.app"
            // gives "App017". Unknown apps are added without a duplicate check, also when the
            // overlap option is on.
            const QString name = app.bundleName.value_or(withoutExtension(app.name));
            add("2", "0", "-", name, dashed(app.version), app.path, false);
            out.exeLines << QStringList{"-", dashed(name), app.path}.join('|');
            ++out.unknown;
        }
    }
    for (const auto& [name, path] : fontFiles) {
        // There is no break and no duplicate check, so one font file gives a row for every entry
        // whose key its name contains, in database order.
        for (const QStringList& r : db.fonts) {
            const QString key = QString(r.at(M_EXE)).remove("(OSX)").trimmed().toLower();
            // Every string contains the empty string, so an entry holding only the "(OSX)" mark or
            // blanks would otherwise match all fonts.
            if (!key.isEmpty() && name.toLower().contains(key))
            {
                add("9", r.at(M_DB_ID), r.at(M_COMPANY), r.at(M_PRODUCT), r.at(M_VERSION), path, false);
                ++out.fontHits;
            }
        }
    }
    return out;
}

// ---- generation ------------------------------------------------------------------------

const QStringList kBases{"Alpha", "alpha", "ALPHA", "Beta", "beta", "Gamma", "Eps", "Zed", "ZED", "Delta.app"};

// The draws depend on each other: an app that gets no executable also skips the draws for it, so
// the order of the statements is part of what a seed means.
QList<App> makeApps(QRandomGenerator& rng, const QString& folder, int count)
{
    const QStringList versions{"1.0", "1.5", "1", "2.0", "2.0.1", "10.2", "", ".5", "NULL"};
    QList<App> apps;
    for (int i = 0; i < count; ++i) {
        App a;
        // Three padded digits make the order by name equal the order of creation, with App002
        // before App010, for up to 1000 apps.
        a.name = QStringLiteral("App%1.app").arg(i, 3, 10, QLatin1Char('0'));
        a.path = folder + QLatin1Char('/') + a.name;
        if (rng.bounded(10) != 0)
            a.exe = pick(rng, kBases);
        if (rng.bounded(8) != 0)
            a.version = pick(rng, versions);
        if (rng.bounded(3) == 0)
            a.bundleName = QStringLiteral("Named %1").arg(i);
        // About one in six apps with an executable name gets no file, which covers a plist that
        // points to nothing. Only four contents exist, so many bundles share a digest. A name with
        // a slash would not be a plain file name and gets no file.
        if (a.exe && rng.bounded(6) != 0 && !a.exe->contains(QLatin1Char('/')))
            a.content = rng.bounded(4);
        apps << a;
    }
    return apps;
}

Db makeDatabases(QRandomGenerator& rng, const QStringList& digests)
{
    // ".app" stands in the list twice to be drawn twice as often, so that enough entries are valid
    // among the near-misses.
    const QStringList suffixes{".app", ".APP", ".App", "", ".app.bak", ".appx", ".app"};
    const QStringList versions{"1.0", "1", "2.0", "2", "10", "NULL", "null", "", "0", "1.2.3", ".9"};
    const QStringList companies{"Acme", "Bolt", "Core"};
    const QStringList products{"P1", "P2", "P3", "P4"};
    const QStringList types{"0", "상용", "1", "2"};
    Db db;
    // Three companies and four products give only 12 pairs for 160 entries, so the duplicate rule
    // comes into play often.
    for (int i = 0; i < 160; ++i) {
        const QString exe = pick(rng, kBases) + pick(rng, suffixes);
        db.main << QStringList{QStringLiteral("M%1").arg(i), pick(rng, companies), pick(rng, products), pick(rng, versions),
                               exe, exe, "-", "-", "0", pick(rng, types), "-", "-", "-", "-", "-", "-", "-"};
    }
    for (int i = 0; i < 60; ++i) {
        const QStringList shas = digests + QStringList{"-", ""};
        // Two of the three ids, "0" and the empty one, lead to executable-list lines.
        db.user << QStringList{pick(rng, {"0", "", QStringLiteral("U%1").arg(i)}), "-", pick(rng, {"Tool", "(OSX) Tool2", "Tool3"}),
                               "1.0", "x.app", pick(rng, kBases) + pick(rng, {".app", "", ".zip"}), pick(rng, {"Acme", "Dyn"}),
                               "-", "0", pick(rng, types), "-", "-", "-", "-", "1", pick(rng, shas)};
    }
    for (int i = 0; i < 30; ++i)
        db.filter << QStringList{"F", "F", pick(rng, versions), pick(rng, kBases) + pick(rng, {".app", ".APP", ".app.app", ""})};
    const QStringList syllables{"Nanum", "Gothic", "Myeong", "Arial", "Bold", "Sans", "na", "GO"};
    for (int i = 0; i < 60; ++i) {
        QString key = pick(rng, syllables);
        if (rng.bounded(2))
            key += pick(rng, syllables);
        // About one key in twelve is empty, leaving just the mark or blanks, which must not match
        // any font.
        const QString exe = pick(rng, {"", "(OSX) ", " ", "(OSX)"}) + (rng.bounded(12) == 0 ? QString() : key);
        db.fonts << QStringList{QStringLiteral("T%1").arg(i), pick(rng, companies), QStringLiteral("Font %1").arg(i), "1.0",
                                "f.ttf", exe, "-", "-", "0", "폰트", "-", "-", "-", "-", "-", "-", "-"};
    }
    return db;
}

// The filter rows go under "#SWLIST", the other three lists under "#CHECKLIST". The package file
// is removed because scan() has no rule for it.
void writeDatabases(const Db& db)
{
    PXUserDefaults* s = settings();
    const QStringList header{"1"};
    writeReferenceDatabase(s->checkListFilePath(), sections({{"#HEADER", {header}}, {"#CHECKLIST", db.main}}));
    writeReferenceDatabase(s->userCheckListFilePath(), sections({{"#HEADER", {header}}, {"#CHECKLIST", db.user}}));
    writeReferenceDatabase(s->filterFilePath(), sections({{"#HEADER", {header}}, {"#SWLIST", db.filter}}));
    writeReferenceDatabase(s->fontListFilePath(), sections({{"#HEADER", {header}}, {"#CHECKLIST", db.fonts}}));
    QFile::remove(s->windowPackageFilePath());
}

// Absent members are left out entirely rather than written as empty values. Nothing is escaped, so
// the generated texts must not contain a single quote or a backslash.
QString plistValue(const App& a)
{
    QStringList entries;
    const auto quoted = [](const QString& s) { return QStringLiteral("'%1'").arg(s); };
    if (a.exe)
        entries << "'CFBundleExecutable': " + quoted(*a.exe);
    if (a.version)
        entries << "'CFBundleShortVersionString': " + quoted(*a.version);
    if (a.bundleName)
        entries << "'CFBundleName': " + quoted(*a.bundleName);
    return "{" + entries.join(", ") + "}";
}

} // namespace

// Each scenario generates its own volume and databases, runs the engine on them, and compares
// rows, records and executable lines with what scan() derives from the same data.
TEST(InspectMatchingOracle, IndexedMatchingEqualsAStraightScan)
{
    const Scenario scenarios[] = {
        {false, true, std::nullopt},
        {true, true, std::nullopt},
        {true, false, QStringList{"Acme", "Core"}},
        {false, false, std::nullopt},
    };
    // A fixed start makes a failure repeatable. The trace message is built before the seed is
    // incremented, so it names the seed the scenario really uses.
    quint32 seed = 20240305;
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " overlap " << sc.overlap << " hash " << sc.useHash
                                        << " holders " << sc.holders.has_value());
        QRandomGenerator rng(seed++);
        QTemporaryDir volume;
        ASSERT_TRUE(volume.isValid());
        const QString appsFolder = volume.path() + QStringLiteral("/Applications");

        // Four executable contents, digested by sha1sum.
        QStringList digests;
        for (int c = 0; c < 4; ++c) {
            const QString pool = volume.path() + QStringLiteral("/pool%1").arg(c);
            fixtures::writeFile(pool, 1000 + c, 40 + c);
            // The tool prints 40 hexadecimal digits followed by the file name, so only the first
            // 40 characters are the digest.
            digests << QString::fromLatin1(fixtures::runTool(QStringLiteral("sha1sum"), {pool}).left(40));
        }
        const QList<App> apps = makeApps(rng, appsFolder, 120);
        QList<fixtures::PlistSpec> plists;
        for (const App& a : apps) {
            // The random flag is not passed on to scan(), so the expected result must be the same
            // for either value.
            plists.append({a.path + QStringLiteral("/Contents/Info.plist"), rng.bounded(2) == 0, plistValue(a)});
            // The two numbers are those of the pool file with the same index, which ties this
            // executable to its digest. makeApps() sets a content only together with an executable
            // name, so the dereference is valid.
            if (a.content >= 0)
                fixtures::writeFile(a.path + QStringLiteral("/Contents/MacOS/") + *a.exe, 1000 + a.content, 40 + a.content);
        }
        fixtures::writePlists(plists);

        // Font files; names in a different case of an extension are not font files.
        QList<std::pair<QString, QString>> fontFiles; // in query order: by extension, then by name
        const QStringList syllables{"Nanum", "Gothic", "Myeong", "Arial", "Bold", "Sans", "Na", "go"};
        QMap<QString, QStringList> byExt;
        for (int i = 0; i < 40; ++i) {
            const QString ext = QStringList{".ttf", ".otf", ".TTF", ".ttc"}.at(rng.bounded(4));
            // The running number keeps the names unique even when the syllables and the extension
            // repeat.
            const QString name = syllables.at(rng.bounded(8)) + syllables.at(rng.bounded(8)) + QString::number(i) + ext;
            fixtures::writeFile(volume.path() + QStringLiteral("/Library/Fonts/") + name, 10, i);
            byExt[ext] << name;
        }
        // With a holder list the expected font files stay empty although the files exist and the
        // font search is switched on.
        if (!sc.holders) {
            for (const char* ext : {".otf", ".ttf", ".ttc"}) {
                QStringList names = byExt.value(QString::fromLatin1(ext));
                std::sort(names.begin(), names.end());
                for (const QString& n : names)
                    fontFiles.append({n, volume.path() + QStringLiteral("/Library/Fonts/") + n});
            }
        }
        // Fonts left in this folder could add rows that the expected list knows nothing about.
        QDir(PXInspectController::userFontFolder()).removeRecursively();

        const Db db = makeDatabases(rng, digests);
        writeDatabases(db);
        // Clearing the folder ensures that the files read back below were written by this run.
        QDir(settings()->HRFFolderPath()).removeRecursively();
        QDir().mkpath(settings()->HRFFolderPath());
        QVariantMap run{{"fileName", kOracleFileName},
                        {"selectedVolumes", QStringList{volume.path()}},
                        {"onlyFontSearch", "0"},
                        {"fontSearch", "1"},
                        {"useHashCode", sc.useHash},
                        {"exeTime", "20240305"}};
        if (sc.overlap)
            run.insert("overlapSearch", "1");
        setRunSettings(run);

        FakeDelegate delegate;
        FakeProgress progress;
        {
            // The clock and the engine live only in this block, so the engine is already destroyed
            // when its output is read; the delegate is declared outside because its result is
            // needed afterwards.
            platform::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
            PXInspectController engine;
            engine.setDelegate(&delegate);
            engine.setProcessWindowController(&progress);
            runInspection(engine, delegate, sc.holders);
        }

        const Expected expected = scan(apps, fontFiles, db, sc, digests);
        QStringList rows;
        for (const QString& line : readSections(settings()->HRFFolderPath() + QLatin1Char('/') + kOracleFileName).value("#SWLIST")) {
            const QStringList v = line.split(QLatin1Char('\t'));
            // Picks the columns that scan() predicts; the path stands at index 10. A missing
            // section gives no lines and so fails the comparison.
            rows << QStringList{v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(10)}.join(QLatin1Char('|'));
        }
        EXPECT_EQ(rows, expected.rows);
        ASSERT_TRUE(delegate.finishResult);
        QStringList records;
        for (const PXResultController& r : *delegate.finishResult)
            records << QStringList{QString::number(r.gubunTag()), r.dbID(), r.company(), r.product(),
                                   r.versions(), r.path()}
                           .join(QLatin1Char('|'));
        EXPECT_EQ(records, expected.records);
        QStringList exeLines;
        for (const QString& line : readSections(settings()->HRFFolderPath() + QStringLiteral("/temp.dat")).value("#EXE")) {
            const QStringList v = line.split(QLatin1Char('\t'));
            exeLines << QStringList{v.at(1), v.at(2), v.at(7)}.join(QLatin1Char('|'));
        }
        EXPECT_EQ(exeLines, expected.exeLines);
        // The scenario must exercise every kind of finding.
        EXPECT_GT(expected.mainHits, 3);
        // These minimums stop a change in the generator from quietly leaving two nearly empty
        // lists to compare.
        EXPECT_GE(expected.userHits, 2);
        EXPECT_GT(expected.unknown, 3);
        if (!sc.holders) {
            EXPECT_GT(expected.fontHits, 3);
        }
    }
}

// Two pairs of bundles share an executable name, one pair known to the main entries and one to the
// user entries, so the second bundle of each pair is the duplicate.
TEST(InspectMatchingOracle, DuplicateDetectionComparesFoldedTexts)
{
    // Databases that reach the agent unfolded: their texts must still be recognised in
    // the folded rows already stored.
    QTemporaryDir volume;
    ASSERT_TRUE(volume.isValid());
    const QString apps = volume.path() + QStringLiteral("/Applications");
    QList<fixtures::PlistSpec> plists;
    for (const char* name : {"Omega1", "Omega2"})
        plists.append({apps + "/" + name + ".app/Contents/Info.plist", false,
                       "{'CFBundleExecutable': 'Omega', 'CFBundleShortVersionString': '1.2'}"});
    for (const char* name : {"Tool1", "Tool2"})
        plists.append({apps + "/" + name + ".app/Contents/Info.plist", true,
                       "{'CFBundleExecutable': 'Tool', 'CFBundleShortVersionString': '3'}"});
    fixtures::writePlists(plists);

    PXUserDefaults* s = settings();
    // Writes the text as given instead of going through writeReferenceDatabase(), so that the
    // letters "Ø" are still in the files the engine loads.
    const auto write = [](const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(fixture::writeFile(path, fixture::scrambleText(fixture::withCrLf(text))));
    };
    write(s->checkListFilePath(),
          sections({{"#HEADER", {{"1"}}},
                    {"#CHECKLIST", {{"1", "Øre", "ØMEGA", "1.0", "Omega.app", "Omega.app", "-", "-", "0", "0", "-", "-", "-", "-", "-", "-", "-"}}}}));
    write(s->userCheckListFilePath(),
          sections({{"#HEADER", {{"1"}}},
                    {"#CHECKLIST", {{"U1", "-", "Øtool", "3", "Tool.app", "Tool.app", "Ølab", "-", "0", "0", "-", "-", "-", "-", "1", "-"}}}}));
    QFile::remove(s->filterFilePath());
    QFile::remove(s->windowPackageFilePath());
    QDir(s->HRFFolderPath()).removeRecursively();
    QDir().mkpath(s->HRFFolderPath());

    // The run without the option comes with four rows and proves that both bundles of each pair
    // match; only then do the two rows of the second run show that duplicates were recognised.
    for (bool overlap : {false, true}) {
        SCOPED_TRACE(overlap);
        QVariantMap run{{"fileName", kOracleFileName}, {"selectedVolumes", QStringList{volume.path()}}, {"onlyFontSearch", "0"}};
        if (overlap)
            run.insert("overlapSearch", "1");
        setRunSettings(run);
        FakeDelegate delegate;
        PXInspectController engine;
        engine.setDelegate(&delegate);
        runInspection(engine, delegate);
        QStringList rows;
        for (const QString& line : readSections(s->HRFFolderPath() + QLatin1Char('/') + kOracleFileName).value("#SWLIST"))
            rows << line.section(QLatin1Char('\t'), 2, 3) + QLatin1Char('|') + QFileInfo(line.section(QLatin1Char('\t'), 10, 10)).fileName();
        // The stored row says "OMEGA" and "Ore" while the entry says "ØMEGA" and "Øre". A
        // comparison of the raw texts would find no duplicate and leave all four rows.
        if (overlap)
            EXPECT_EQ(rows, (QStringList{"Ore\tOMEGA|Omega1.app", "Olab\t(OSX) Otool|Tool1.app"}));
        else
            EXPECT_EQ(rows, (QStringList{"Ore\tOMEGA|Omega1.app", "Ore\tOMEGA|Omega2.app", "Olab\t(OSX) Otool|Tool1.app",
                                         "Olab\t(OSX) Otool|Tool2.app"}));
    }
}
