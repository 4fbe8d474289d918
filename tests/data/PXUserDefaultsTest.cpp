/*
 * Checks the settings object that is shared within a process and backed by a settings domain file
 * that several processes use. The first request for it reads the domain into a copy in memory,
 * picks the base folder from the volume the application is on and makes the working folders; later
 * reads come from the copy, and changes go to both copy and file. The fixture therefore sets a
 * fake application path and a fake volume before a test asks for the object. Resetting the object
 * plays the start of a new process, and writing to the domain directly plays another process
 * running beside this one.
 */
#include "data/PXUserDefaults.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SettingsDomain.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <thread>

namespace {

platform::SettingsDomain domain()
{
    // Opened apart from the object under test, so the tests can see what really reached the file
    // and can change the file without the object's copy taking part.
    return platform::SettingsDomain(PXUserDefaults::domainName());
}

// Each kind stands for one mix of file system type and the writable, unmountable and removable
// flags, which useVolume() builds. Together they show which of these properties moves the folders
// beside the application.
enum class Volume { LocalDisk, SmbShare, AfpShare, ReadOnlySmbShare, RemovableStick, RemovableFixedMount,
                    ReadOnlyDiskImage, NfsShare, Unknown };

const char* volumeName(Volume v)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added above but not named here. The return after the switch covers a value outside the
    // enum.
    switch (v) {
    case Volume::LocalDisk: return "local disk";
    case Volume::SmbShare: return "writable smb share";
    case Volume::AfpShare: return "writable afp share";
    case Volume::ReadOnlySmbShare: return "read-only smb share";
    case Volume::RemovableStick: return "removable stick";
    case Volume::RemovableFixedMount: return "removable, not unmountable";
    case Volume::ReadOnlyDiskImage: return "read-only disk image";
    case Volume::NfsShare: return "writable nfs share";
    case Volume::Unknown: return "no volume information";
    }
    return "?";
}

// Gives each test a first use of the settings: no object yet, no domain file, no folders, and an
// application that seems to lie in a temporary folder on a local disk.
class PXUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the old object goes first, the fake path and volume come next, and
        // clean() runs last because it needs m_appDir. A test asks for the object only after all
        // this, since first use settles the base folder.
        PXUserDefaults::resetForTesting();
        ASSERT_TRUE(m_apps.isValid());
        // The folder is only named here, not created, so anything found in it later was made by
        // the code under test.
        m_appDir = m_apps.path() + QStringLiteral("/Apps");
        platform::setApplicationFilePathForTesting(m_appDir + QStringLiteral("/ScrutorAgent_Kivo"));
        useVolume(Volume::LocalDisk);
        clean();
    }

    void TearDown() override
    {
        // The application path and the volume source are set for the whole process and outlive the
        // fixture. They are taken back so that a later test does not run with a path inside a
        // temporary folder that has been deleted.
        PXUserDefaults::resetForTesting();
        platform::setApplicationFilePathForTesting({});
        platform::setVolumeInfoSource(nullptr);
    }

    // Forgets every trace of earlier cases: the domain and the folders first use makes.
    void clean()
    {
        // Dropping the object comes first, so that the next request runs first use again and reads
        // the domain anew, not a copy from before the files were deleted.
        PXUserDefaults::resetForTesting();
        // The result is not checked because the file may well not exist, as before the first test.
        QFile::remove(domain().filePath());
        // Both the visible and the hidden base folder are removed, since
        // FolderLayoutByVolumeAndEdition makes both. A folder left over would let a later "was it
        // made" check pass by itself.
        for (const QString& p : {platform::documentsPath() + "/Scrutor", platform::documentsPath() + "/.Scrutor",
                                 platform::dataHomePath() + "/Scrutor", m_appDir})
            QDir(p).removeRecursively();
    }

    // Installs a source that knows one volume, or none for Unknown. It can be called again in the
    // middle of a test, as if the application's volume had changed while the object stays.
    void useVolume(Volume kind)
    {
        auto fake = std::make_shared<platform::FakeVolumeInfoSource>();
        platform::VolumeInfo v;
        // Mounted at the temporary folder, the fake volume contains the application path. The
        // local disk uses "/" instead, which contains it too.
        v.mountPoint = m_apps.path();
        switch (kind) {
        case Volume::LocalDisk:
            v.mountPoint = "/";
            v.fileSystemType = "apfs";
            v.writable = true;
            break;
        case Volume::SmbShare:
            v.fileSystemType = "smbfs";
            v.writable = v.unmountable = true;
            break;
        case Volume::AfpShare:
            v.fileSystemType = "afpfs";
            v.writable = v.unmountable = true;
            break;
        // The read-only kinds do not set writable, so they keep the default of the struct. This
        // share differs from SmbShare in that flag alone.
        case Volume::ReadOnlySmbShare:
            v.fileSystemType = "smbfs";
            v.unmountable = true;
            break;
        case Volume::RemovableStick:
            v.fileSystemType = "msdos";
            v.writable = v.unmountable = v.removable = true;
            break;
        // Writable and removable like the stick, but not unmountable, as a disk that can't be
        // ejected would be.
        case Volume::RemovableFixedMount:
            v.fileSystemType = "apfs";
            v.writable = v.removable = true;
            break;
        case Volume::ReadOnlyDiskImage:
            v.fileSystemType = "hfs";
            v.unmountable = v.removable = true;
            break;
        case Volume::NfsShare:
            v.fileSystemType = "nfs";
            v.writable = v.unmountable = true;
            break;
        // The source is installed empty and the function returns before adding a volume, so a
        // lookup finds nothing for the application's path.
        case Volume::Unknown:
            platform::setVolumeInfoSource(fake);
            return;
        }
        fake->add(v);
        platform::setVolumeInfoSource(fake);
    }

    QTemporaryDir m_apps;
    QString m_appDir;
};

} // namespace

// ---- folder layout ------------------------------------------------------------------------------

TEST_F(PXUserDefaultsTest, FolderLayoutByVolumeAndEdition)
{
    struct Case { Volume volume; bool besideApp; };
    // Beside the application go the writable smb and afp shares and the stick. NfsShare has the
    // same flags as SmbShare and still falls back to Documents, so the file system type counts as
    // well as the flags. A read-only volume, or one without information, falls back too.
    const Case cases[] = {
        {Volume::LocalDisk, false},       {Volume::SmbShare, true},          {Volume::AfpShare, true},
        {Volume::ReadOnlySmbShare, false}, {Volume::RemovableStick, true},   {Volume::RemovableFixedMount, false},
        {Volume::ReadOnlyDiskImage, false}, {Volume::NfsShare, false},       {Volume::Unknown, false},
    };
    // Standard is the call without a flag, which must give the same visible layout as passing
    // true. With nine volumes this makes 27 rounds.
    enum class Create { Standard, FlagYes, FlagNo };
    for (const Case& c : cases) {
        for (const Create create : {Create::Standard, Create::FlagYes, Create::FlagNo}) {
            // Each round needs a first use of its own. The volume is set after cleaning and before
            // the object is requested, because the request decides the base folder.
            clean();
            useVolume(c.volume);
            const bool kivo = create != Create::FlagNo;
            SCOPED_TRACE(std::string(volumeName(c.volume)) + (kivo ? ", visible" : ", hidden")
                         + (create == Create::Standard ? " (standard)" : ""));
            PXUserDefaults* d = create == Create::Standard ? PXUserDefaults::standardUserDefaults()
                                                           : PXUserDefaults::standardUserDefaultsWithisKivoVer(kivo);
            const QString name = kivo ? "/Scrutor" : "/.Scrutor";
            const QString base = (c.besideApp ? m_appDir : platform::documentsPath()) + name;
            // Beside the application, data shares the base folder, with the dot in the hidden
            // edition. Otherwise it goes under the data home, where the name has no dot in either
            // edition: hidden on a local disk gives Documents/.Scrutor as base but Scrutor in the
            // data home.
            const QString data = c.besideApp ? base : platform::dataHomePath() + "/Scrutor";
            EXPECT_EQ(d->isKivo(), kivo);
            EXPECT_EQ(d->defaultPath(), base);
            // The base folder can also be read as an ordinary key. At this point it is in the copy
            // in memory only; DefaultPathReachesTheDomainWithTheFirstChange follows it into the
            // file.
            EXPECT_EQ(d->objectForKey("DefaultPath").toString(), base);
            EXPECT_EQ(d->libraryPath(), data);
            EXPECT_EQ(d->checkOutPath(), base + "/CheckOut");

            const std::pair<QString, QString> folders[] = {
                {d->HRFFolderPath(), "HRF"},         {d->TLSFolderPath(), "TLS"},
                {d->RSTFolderPath(), "RST"},         {d->tempHRFFolderPath(), "TMP_HRF"},
                {d->tempTLSFolderPath(), "TMP_TLS"}, {d->tempRSTFolderPath(), "TMP_RST"},
                {d->LOGSFolderPath(), "Logs"},
            };
            for (const auto& [path, sub] : folders) {
                EXPECT_EQ(path, base + "/CheckOut/" + sub);
                // First use has to create the folders, as the test makes none and clean() removed
                // those of the round before.
                EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
            }
            // The Library folder is made in every case, also when data lives beside the app.
            EXPECT_TRUE(QFileInfo(platform::dataHomePath() + "/Scrutor").isDir());
            EXPECT_TRUE(QFileInfo(data).isDir());

            // For the data files only the paths are compared, since first use does not have to
            // create the files themselves.
            const std::pair<QString, QString> files[] = {
                {d->checkListFilePath(), "macchecklist.dat"},  {d->userCheckListFilePath(), "userchecklist.dat"},
                {d->filterFilePath(), "macfilterlist.dat"},    {d->fontListFilePath(), "fontchecklist.dat"},
                {d->packageFilePath(), "macpcklist.dat"},      {d->windowPackageFilePath(), "package.dat"},
                {d->editionFilePath(), "edition.dat"},         {d->verFilePath(), "ver.dat"},
            };
            for (const auto& [path, file] : files)
                EXPECT_EQ(path, data + "/" + file);
        }
    }
}

TEST_F(PXUserDefaultsTest, FirstCreatingCallDecidesTheEditionFlag)
{
    PXUserDefaults* hidden = PXUserDefaults::standardUserDefaultsWithisKivoVer(false);
    EXPECT_EQ(PXUserDefaults::standardUserDefaults(), hidden);
    // The flag counts only for the call that creates the object. Asking for the visible edition
    // later returns the hidden object with its folders unchanged.
    EXPECT_EQ(PXUserDefaults::standardUserDefaultsWithisKivoVer(true), hidden);
    EXPECT_FALSE(hidden->isKivo());
    EXPECT_EQ(hidden->defaultPath(), platform::documentsPath() + "/.Scrutor");
}

TEST_F(PXUserDefaultsTest, DataFolderFollowsTheVolumeAtEachCall)
{
    // Replaces the local disk set by SetUp() before the object exists, so first use puts the base
    // folder beside the application.
    useVolume(Volume::SmbShare);
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    EXPECT_EQ(d->libraryPath(), m_appDir + "/Scrutor");
    useVolume(Volume::LocalDisk);
    // The base folder stays; the data folder is asked anew.
    EXPECT_EQ(d->defaultPath(), m_appDir + "/Scrutor");
    // Base and data folder now lie in different places: the base was fixed at first use, while
    // libraryPath() and the file paths built on it look at the volume on each call.
    EXPECT_EQ(d->libraryPath(), platform::dataHomePath() + "/Scrutor");
    EXPECT_EQ(d->checkListFilePath(), platform::dataHomePath() + "/Scrutor/macchecklist.dat");
}

TEST_F(PXUserDefaultsTest, ConcurrentFirstUseMakesOneInstance)
{
    // Each thread writes a slot of its own, and the slots are read after the joins, so the array
    // needs no lock. SetUp() left no object behind, so the threads really compete to make it.
    PXUserDefaults* seen[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = PXUserDefaults::standardUserDefaults(); });
    for (auto& t : threads)
        t.join();
    for (PXUserDefaults* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST_F(PXUserDefaultsTest, ResetPutsAPlainInstanceOverTheSameCopy)
{
    PXUserDefaults* first = PXUserDefaults::standardUserDefaults();
    first->setArea(QStringLiteral("부산"));
    const QString base = first->defaultPath();
    // Removed on purpose: if the reset led to another first use, the folder would be back when it
    // is checked below.
    QDir(first->HRFFolderPath()).removeRecursively();

    // Unlike resetForTesting(), this keeps the values: the new object works on the same copy, so
    // the area set before is still there.
    PXUserDefaults::resetStandardUserDefaults();
    PXUserDefaults* second = PXUserDefaults::standardUserDefaults();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isKivo()); // plainly made
    // The base folder comes from the shared copy and not from the edition flag, so it stays the
    // visible one although isKivo() is now false.
    EXPECT_EQ(second->defaultPath(), base);
    EXPECT_EQ(second->area().toString(), QStringLiteral("부산"));
    EXPECT_FALSE(QFileInfo::exists(second->HRFFolderPath())); // first use is not run again
    EXPECT_EQ(first->area().toString(), QStringLiteral("부산")); // the old one is still usable
}

// ---- typed getters --------------------------------------------------------------------------

namespace {

struct Stored {
    const char* name;
    QVariant value; // invalid: the key is absent
};

} // namespace

// Every stored kind is read through every getter. The generic getters are strict about kinds,
// while the getters with fixed keys also understand text such as "YES".
TEST_F(PXUserDefaultsTest, TypedGettersReadTheStoredKind)
{
    const Stored stored[] = {
        {"absent", QVariant()},
        {"text 1", QStringLiteral("1")},
        {"text 0", QStringLiteral("0")},
        {"text YES", QStringLiteral("YES")},
        {"text true", QStringLiteral("true")},
        {"text 007", QStringLiteral(" 007")},
        {"text no", QStringLiteral("no")},
        {"empty text", QStringLiteral("")},
        {"bool yes", true},
        {"bool no", false},
        {"integer 5", QVariant::fromValue(qint64(5))},
        {"integer 0", QVariant::fromValue(qint64(0))},
        {"double 2.75", 2.75},
        {"double 600", 600.0},
        {"text list", QStringList{"/a", "/b"}},
        {"empty list", QStringList{}},
        {"mixed list", QVariantList{QStringLiteral("/a"), 1}},
        {"dictionary", QVariantMap{{"k", "v"}}},
        {"data", QByteArray("ab")},
        {"url", QUrl("http://127.0.0.1/x")},
    };
    // What each getter must return for the row of "stored" at the same position. An empty optional
    // means the value is not of that kind, which differs from an empty text or an empty list.
    struct Expect {
        std::optional<QString> string;
        bool boolValue;
        qint64 integer;
        double real;
        bool namedBool;
        std::optional<QStringList> stringArray;
        bool isArray, isDictionary, isData, isUrl;
    };
    // Text is not converted by boolForKey() and the number getters: "1" reads as false and 0, yet
    // the named getters take it as true, and " 007" likewise despite the blank and zeros before
    // the 7. Numbers do convert: 2.75 gives true, 2 as an integer and 2.75 as a double.
    const Expect expect[] = {
        {std::nullopt, false, 0, 0, false, std::nullopt, false, false, false, false},
        {QStringLiteral("1"), false, 0, 0, true, std::nullopt, false, false, false, false},
        {QStringLiteral("0"), false, 0, 0, false, std::nullopt, false, false, false, false},
        {QStringLiteral("YES"), false, 0, 0, true, std::nullopt, false, false, false, false},
        {QStringLiteral("true"), false, 0, 0, true, std::nullopt, false, false, false, false},
        {QStringLiteral(" 007"), false, 0, 0, true, std::nullopt, false, false, false, false},
        {QStringLiteral("no"), false, 0, 0, false, std::nullopt, false, false, false, false},
        {QStringLiteral(""), false, 0, 0, false, std::nullopt, false, false, false, false},
        {std::nullopt, true, 1, 1, true, std::nullopt, false, false, false, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, false, false, false, false},
        {std::nullopt, true, 5, 5, true, std::nullopt, false, false, false, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, false, false, false, false},
        {std::nullopt, true, 2, 2.75, true, std::nullopt, false, false, false, false},
        {std::nullopt, true, 600, 600, true, std::nullopt, false, false, false, false},
        {std::nullopt, false, 0, 0, false, QStringList{"/a", "/b"}, true, false, false, false},
        {std::nullopt, false, 0, 0, false, QStringList{}, true, false, false, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, true, false, false, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, false, true, false, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, false, false, true, false},
        {std::nullopt, false, 0, 0, false, std::nullopt, false, false, false, true},
    };
    // The two tables are matched by index alone, so a row added to just one must not compile. The
    // order within them is not checked and has to be kept by hand.
    static_assert(std::size(stored) == std::size(expect));

    using NamedGetter = bool (PXUserDefaults::*)() const;
    // The text is the key in the domain and the pointer is the getter that reads it. The same
    // stored value is put under all these keys, so one expected result per row is enough.
    const std::pair<const char*, NamedGetter> named[] = {
        {"precisionInspect", &PXUserDefaults::precisionInspect},
        {"closeAfterInspect", &PXUserDefaults::closeAgterInspect},
        {"redundantProcessing", &PXUserDefaults::redundantProcessing},
        {"searchFont", &PXUserDefaults::searchFont},
        {"useHashCode", &PXUserDefaults::useHashCode},
        {"startAtLaunch", &PXUserDefaults::startAtLaunch},
        {"searchOnlyFont", &PXUserDefaults::searchOnlyFont},
    };

    // Stored by "another process" before this one starts: the kinds come through the file.
    for (size_t i = 0; i < std::size(stored); ++i) {
        const Stored& s = stored[i];
        const Expect& e = expect[i];
        SCOPED_TRACE(s.name);
        // Must come before the domain is written, because it deletes the domain file, and before
        // the object is requested, so that the object loads this row and not the last one.
        clean();
        QVariantMap values;
        for (const auto& [key, getter] : named)
            values.insert(QString::fromLatin1(key), s.value);
        values.insert("value", s.value);
        // For the absent row nothing is written, so the object starts without any domain file at
        // all.
        if (s.value.isValid()) {
            ASSERT_TRUE(domain().update(values));
        }

        // Requested only now, after the write, since the copy is loaded on first use. The values
        // have thus been through the file and back.
        const PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
        EXPECT_EQ(d->stringForKey("value"), e.string);
        EXPECT_EQ(d->boolForKey("value"), e.boolValue);
        EXPECT_EQ(d->integerForKey("value"), e.integer);
        EXPECT_DOUBLE_EQ(d->doubleForKey("value"), e.real);
        EXPECT_FLOAT_EQ(d->floatForKey("value"), float(e.real));
        // The mixed list is an array but not a list of strings, so it gives no value here, while
        // the empty list gives an empty one.
        EXPECT_EQ(d->stringArrayForKey("value"), e.stringArray);
        EXPECT_EQ(d->arrayForKey("value").has_value(), e.isArray);
        EXPECT_EQ(d->dictionaryForKey("value").has_value(), e.isDictionary);
        EXPECT_EQ(d->dataForKey("value").has_value(), e.isData);
        EXPECT_EQ(d->URLForKey("value").has_value(), e.isUrl);
        EXPECT_EQ(d->objectForKey("value").isValid(), s.value.isValid());
        for (const auto& [key, getter] : named)
            EXPECT_EQ((d->*getter)(), e.namedBool) << key;
    }
}

TEST_F(PXUserDefaultsTest, WithNoDomainEverythingReadsAbsent)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    // Joined with "or", so a single getter that reads true without a stored value is enough to
    // fail.
    EXPECT_FALSE(d->precisionInspect() || d->closeAgterInspect() || d->redundantProcessing() || d->searchFont()
                 || d->useHashCode() || d->startAtLaunch() || d->searchOnlyFont());
    for (const QVariant& v : {d->reguForm(), d->area(), d->leadAgency(), d->regulator(),
                              d->selectedPathArrInPrecisionInspect(), d->filterPathArrInPrecisionInspect(),
                              d->lastUpdateDate(), d->exeFileDate(), d->webScrutorIPAddress()})
        EXPECT_FALSE(v.isValid());
    // The default folder is known although nothing is stored: first use works it out and keeps it
    // in memory, and the next check shows that this alone makes no file.
    EXPECT_EQ(d->defaultPath(), platform::documentsPath() + "/Scrutor");
    EXPECT_FALSE(QFile::exists(domain().filePath())); // first use writes nothing
}

// Each accessor pair stores under its own key, and values survive into the next process.
TEST_F(PXUserDefaultsTest, AccessorPairsUseTheirKeys)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    using BoolSetter = void (PXUserDefaults::*)(bool);
    // Pairs each setter with the key its value must be found under, so the check does not depend
    // on the matching getter.
    const std::pair<BoolSetter, const char*> bools[] = {
        {&PXUserDefaults::setPrecisionInspect, "precisionInspect"},
        {&PXUserDefaults::setCloseAfterInspect, "closeAfterInspect"},
        {&PXUserDefaults::setRedundantProcessing, "redundantProcessing"},
        {&PXUserDefaults::setSearchFont, "searchFont"},
        {&PXUserDefaults::setUseHashCode, "useHashCode"},
        {&PXUserDefaults::setStartAtLaunch, "startAtLaunch"},
        {&PXUserDefaults::setSearchOnlyFont, "searchOnlyFont"},
    };
    for (const auto& [setter, key] : bools)
        (d->*setter)(true);

    using ValueSetter = void (PXUserDefaults::*)(const QVariant&);
    using ValueGetter = QVariant (PXUserDefaults::*)() const;
    struct Pair { ValueSetter set; ValueGetter get; const char* key; QVariant value; };
    // The key is given separately because it often differs from the method name: setExeFileDate()
    // stores under "exeTime", and setWebScrutorForceScrutorTime() under "forceScrutorTime".
    // Another process reads by key, so a changed key would lose the value for it.
    const Pair pairs[] = {
        {&PXUserDefaults::setReguForm, &PXUserDefaults::reguForm, "reguForm", QStringLiteral("양식")},
        {&PXUserDefaults::setArea, &PXUserDefaults::area, "area", QStringLiteral("서울")},
        {&PXUserDefaults::setLeadAgency, &PXUserDefaults::leadAgency, "leadAgency", QStringLiteral("기관")},
        {&PXUserDefaults::setRegulator, &PXUserDefaults::regulator, "regulator", QStringLiteral("감독")},
        {&PXUserDefaults::setSelectedPathArrInPrecisionInspect, &PXUserDefaults::selectedPathArrInPrecisionInspect,
         "selectedArr", QStringList{"/Applications", "/Users"}},
        {&PXUserDefaults::setfilterPathArrInPrecisionInspect, &PXUserDefaults::filterPathArrInPrecisionInspect,
         "filterArr", QStringList{"/tmp"}},
        {&PXUserDefaults::setUpdated, &PXUserDefaults::lastUpdateDate, "lastUpdateDate", QStringLiteral("2024-05-01")},
        {&PXUserDefaults::setWebScrutorIPAddress, &PXUserDefaults::webScrutorIPAddress, "WebScrutorIPAddress", QStringLiteral("127.0.0.1")},
        {&PXUserDefaults::setWebScrutorUserName, &PXUserDefaults::webScrutorUserName, "WebScrutorUserName", QStringLiteral("u")},
        {&PXUserDefaults::setWebScrutorDepartmentName, &PXUserDefaults::webScrutorDepartmentName, "WebScrutorDepartmentName", QStringLiteral("d")},
        {&PXUserDefaults::setWebScrutorIPAddressTemp, &PXUserDefaults::webScrutorIPAddressTemp, "WebScrutorIPAddressTemp", QStringLiteral("t1")},
        {&PXUserDefaults::setWebScrutorUserNameTemp, &PXUserDefaults::webScrutorUserNameTemp, "WebScrutorUserNameTemp", QStringLiteral("t2")},
        {&PXUserDefaults::setWebScrutorDepartmentNameTemp, &PXUserDefaults::webScrutorDepartmentNameTemp, "WebScrutorDepartmentNameTemp", QStringLiteral("t3")},
        {&PXUserDefaults::setWebScrutorForceScrutorTime, &PXUserDefaults::webScrutorForceScrutorTime, "forceScrutorTime", 7},
        {&PXUserDefaults::setWebScrutorDateScrutorTime, &PXUserDefaults::webScrutorDateScrutorTime, "dateScrutorTime", QStringLiteral("x")},
        {&PXUserDefaults::setExeFileDate, &PXUserDefaults::exeFileDate, "exeTime", QStringLiteral("20240501")},
    };
    for (const Pair& p : pairs) {
        (d->*p.set)(p.value);
        EXPECT_EQ((d->*p.get)(), p.value) << p.key;
        // Reading by key catches what the getter can't: a setter and getter that share a wrong key
        // would still agree with each other.
        EXPECT_EQ(d->objectForKey(p.key), p.value) << p.key;
    }
    // 612.5 can be held exactly in binary floating point, so going from float to the file and back
    // loses nothing.
    d->setFloat(612.5f, "ScrutorWindowHeight");
    d->setInteger(3, "count");
    d->setURL(QUrl("http://127.0.0.1:1/x"), "url");

    // A new process reads what this one wrote, with the same kinds.
    PXUserDefaults::resetForTesting();
    // The pointer is fetched again after the reset, so all that follows is read from the file by a
    // new object and not from the copy that took the changes.
    d = PXUserDefaults::standardUserDefaults();
    for (const auto& [setter, key] : bools) {
        EXPECT_TRUE(d->boolForKey(key)) << key;
        // The kind matters as well as the value: a flag stored as text would read as false through
        // boolForKey().
        EXPECT_EQ(d->objectForKey(key).typeId(), int(QMetaType::Bool)) << key;
    }
    for (const Pair& p : pairs) {
        const QVariant v = (d->*p.get)();
        // Lists are compared through the typed getter, which looks at their strings, because the
        // file may give them back as another list type. For the number 7, QVariant compares by
        // value, whichever integer type was read.
        if (p.value.typeId() == QMetaType::QStringList)
            EXPECT_EQ(d->stringArrayForKey(p.key), p.value.toStringList()) << p.key;
        else
            EXPECT_EQ(v, p.value) << p.key;
    }
    EXPECT_FLOAT_EQ(d->floatForKey("ScrutorWindowHeight"), 612.5f);
    EXPECT_EQ(d->integerForKey("count"), 3);
    EXPECT_EQ(d->URLForKey("url"), QUrl("http://127.0.0.1:1/x"));
    EXPECT_TRUE(d->synchronize());
}

// ---- write-back --------------------------------------------------------------------------------

TEST_F(PXUserDefaultsTest, DefaultPathReachesTheDomainWithTheFirstChange)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    // First use has already chosen the base folder but has not written it.
    EXPECT_FALSE(domain().readAll().contains("DefaultPath"));
    // Any change will do, here one that has nothing to do with folders: the pending DefaultPath
    // goes along with it, so other processes can find the folder.
    d->setObject(QStringLiteral("kim"), "userName");
    const QVariantMap m = domain().readAll();
    EXPECT_EQ(m.value("DefaultPath").toString(), d->defaultPath());
    EXPECT_EQ(m.value("userName").toString(), QStringLiteral("kim"));
}

// The console changes "searchFont" while the agent runs: the agent keeps reading its
// start-up copy, but its own next change no longer writes the old value back.
TEST_F(PXUserDefaultsTest, AnotherProcessChangeSurvivesOurNextChange)
{
    ASSERT_TRUE(domain().setValue("searchFont", false));
    // The copy is taken here, with searchFont still false. The write after this goes around the
    // object, which keeps the old value.
    PXUserDefaults* agent = PXUserDefaults::standardUserDefaults();
    ASSERT_TRUE(domain().setValue("searchFont", true)); // the console, another process
    // A set and a removal, because both write to the file. Each must touch its own key only;
    // writing the whole copy would turn searchFont back to false. The removed key was never
    // stored, and removing it must do no harm either.
    agent->setObject(QStringList{"/"}, "selectedVolumes");
    agent->removeObjectForKey("filterFolderInfo");

    // The copy and the file differ on purpose from here on: the agent still reads false, while the
    // file says true.
    EXPECT_FALSE(agent->searchFont());
    const QVariantMap m = domain().readAll();
    EXPECT_TRUE(m.value("searchFont").toBool());
    EXPECT_EQ(m.value("selectedVolumes").toStringList(), QStringList{"/"});
}

// The form stores a run's keys together: one write, still only those keys, and an
// absent value removes its key.
TEST_F(PXUserDefaultsTest, SeveralKeysInOneWriteLeaveTheOthers)
{
    ASSERT_TRUE(domain().update({{"searchFont", false}, {"fileName", "old.hrf"}}));
    PXUserDefaults* agent = PXUserDefaults::standardUserDefaults();
    ASSERT_TRUE(domain().setValue("searchFont", true)); // another process
    // Sets two keys and removes a third in one call. The invalid QVariant for fileName means
    // "remove", as it does for setObject().
    agent->setObjects({{"userName", QStringLiteral("김")},
                       {"selectedVolumes", QStringList{"/", "/media/x"}},
                       {"fileName", QVariant()}});

    EXPECT_EQ(agent->stringForKey("userName"), QStringLiteral("김"));
    EXPECT_FALSE(agent->objectForKey("fileName").isValid());
    const QVariantMap m = domain().readAll();
    // The key changed by the other process is not part of the batch, so it must keep the new value
    // and not fall back to the false in this object's copy.
    EXPECT_TRUE(m.value("searchFont").toBool());
    EXPECT_EQ(m.value("userName").toString(), QStringLiteral("김"));
    EXPECT_EQ(m.value("selectedVolumes").toStringList(), (QStringList{"/", "/media/x"}));
    EXPECT_FALSE(m.contains("fileName"));
    EXPECT_EQ(m.value("DefaultPath").toString(), agent->defaultPath());
}

TEST_F(PXUserDefaultsTest, RemovingAKeyRemovesItFromCopyAndDomain)
{
    ASSERT_TRUE(domain().update({{"selectedFolderInfo", QStringList{"/a"}}, {"keep", 1}}));
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    // Makes sure the copy really had the key, or its absence after the removal would prove
    // nothing.
    ASSERT_TRUE(d->objectForKey("selectedFolderInfo").isValid());
    d->removeObjectForKey("selectedFolderInfo");
    EXPECT_FALSE(d->objectForKey("selectedFolderInfo").isValid());
    const QVariantMap m = domain().readAll();
    EXPECT_FALSE(m.contains("selectedFolderInfo"));
    // A neighbouring key in the same file is untouched by the removal.
    EXPECT_EQ(m.value("keep").toInt(), 1);
    d->setObject(QVariant(), "keep"); // an absent value removes too
    EXPECT_FALSE(domain().readAll().contains("keep"));
}

// Readers and writers on several threads at once: every change lands in copy and domain.
TEST_F(PXUserDefaultsTest, ChangesFromManyThreadsAllLand)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    std::vector<std::thread> threads;
    // Four threads with 25 changes each make 100 different keys; "t2_7", for example, holds 7. No
    // two threads write the same key, so a wrong or missing value means that one change overwrote
    // another in the copy or in the file.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([d, t] {
            // The reads between the writes make the copy be looked at while other threads change
            // it. Their results are not used; "t0_0" may or may not be there yet.
            for (int i = 0; i < 25; ++i) {
                d->setInteger(i, QStringLiteral("t%1_%2").arg(t).arg(i));
                (void)d->searchFont();
                (void)d->objectForKey(QStringLiteral("t0_0"));
            }
        });
    for (auto& th : threads)
        th.join();
    // Read once after the joins, when no thread is writing any more, and compared with the copy
    // key by key.
    const QVariantMap m = domain().readAll();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i) {
            const QString key = QStringLiteral("t%1_%2").arg(t).arg(i);
            EXPECT_EQ(d->integerForKey(key), i);
            EXPECT_EQ(m.value(key).toLongLong(), i) << key.toStdString();
        }
}

// A write that fails is logged; the value stays in this process's copy, and the base
// folder still reaches the domain with the next change that succeeds.
TEST_F(PXUserDefaultsTest, FailedWriteIsLoggedAndKeptInMemory)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    // A folder at the file's path makes the write fail whatever rights the user has, which
    // read-only permissions would not do for an administrator.
    ASSERT_TRUE(QDir().mkpath(domain().filePath())); // a folder in the file's place
    {
        // Captures only what is logged inside this block, so the count of exactly one belongs to
        // the single setArea() call.
        platform::LogCapture log;
        d->setArea(QStringLiteral("x"));
        EXPECT_EQ(log.count(QStringLiteral("not written")), 1) << log.messages().join('\n').toStdString();
    }
    EXPECT_EQ(d->area().toString(), QStringLiteral("x"));
    // Clears the way again, so the next change can create the file.
    ASSERT_TRUE(QDir(domain().filePath()).removeRecursively());
    d->setRegulator(QStringLiteral("y"));
    const QVariantMap m = domain().readAll();
    // The failed write must not have marked the base folder as stored. If it had, setRegulator()
    // would write its own key alone and DefaultPath would be missing from the file.
    EXPECT_EQ(m.value("DefaultPath").toString(), d->defaultPath());
    EXPECT_EQ(m.value("regulator").toString(), QStringLiteral("y"));
}
