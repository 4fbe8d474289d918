// The account store over real files: look-ups, edits, the legacy SHA-1 upgrade and the
// file format, checked with the tests' own scrambler, Python's json and sha1sum.
#include "console/CryptoUtils.h"
#include "console/idpwController.h"

#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "support/Fixtures.h"
#include "support/SectionFixture.h"
#include "support/TestTime.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using LoginCheck = idpwController::LoginCheck;

// Hashes made once: Argon2id takes a while on purpose.
const QString& hashOf(const QString& password)
{
    // The cache lives as long as the test program, so a password is hashed on its first use and
    // the same string comes back later. Comparisons such as getPWWithID against hashOf rely on
    // that: they need the very string that went into the file, not a second hash of the same
    // password.
    static QHash<QString, QString> made;
    auto it = made.find(password);
    if (it == made.end())
        it = made.insert(password, CryptoUtils::passwordHash(password));
    // The reference points into the map, and a later insertion may move its entries. Callers
    // therefore use it up in the same expression or copy it, as the reset test does with
    // defaultHash.
    return *it;
}

// Builds the two text members that make a list element an account. The hash goes in unchecked, so
// tests can pass an Argon2id string, a SHA-1 digest or its lower-case form.
QJsonObject accountJson(const QString& id, const QString& hash)
{
    return QJsonObject{{QStringLiteral("KEY_ID"), id}, {QStringLiteral("KEY_PASSWORD"), hash}};
}

// The SHA-1 of the password's UTF-8 bytes in upper-case hex, as sha1sum computes it.
QString sha1sumOf(const QString& dir, const QString& password)
{
    // sha1sum digests every byte of a file, so this file must hold the password's bytes and
    // nothing else. It sits beside the key file in the test's temporary directory.
    const QString file = dir + QStringLiteral("/password.txt");
    fixtures::writeText(file, password.toUtf8());
    const QByteArray out = fixtures::runTool(QStringLiteral("sha1sum"), {file});
    // sha1sum prints 40 lower-case hex digits and then the file name. The cut drops the name, and
    // the upper-casing gives the form in which old entries were stored.
    return QString::fromLatin1(out.left(40)).toUpper();
}

// Gives each test its own directory and a key file path where nothing exists yet. Tests write
// through writeArray or writePlain, run the store on the path, then look at the result as
// scrambled bytes, as plain text or through Python.
class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + QStringLiteral("/key.scrtkey");
        // The settings object is shared by the whole process, so a default account set by one test
        // would still be there in the next. Removing both keys makes every test start without one.
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        s->removeObjectForKey(idpwController::defaultAccountIDKey());
        s->removeObjectForKey(idpwController::defaultAccountPasswordHashKey());
    }

    // Writes `plain` scrambled by the tests' own scrambler.
    void writePlain(const QByteArray& plain) { ASSERT_TRUE(fixture::writeFile(path, fixture::scramble(plain))); }
    // A failed write inside writePlain is recorded as a test failure but ends just that helper;
    // the calling test runs on.
    void writeArray(const QJsonArray& a) { writePlain(QJsonDocument(a).toJson()); }
    // A file that cannot be read gives the same empty bytes as an empty one. Tests compare this
    // value before and after a call to show that the file was left alone.
    QByteArray raw() const { return fixture::readFile(path).value_or(QByteArray()); }
    // Uses the tests' own unscrambler, so the format check does not lean on the store reading back
    // its own output.
    QByteArray plain() const { return fixture::unscramble(raw()); }

    // The file as Python's json reads it, printed back as compact JSON with sorted keys.
    QByteArray pythonView() const
    {
        // The script exits with an error if the bytes are not UTF-8, not JSON or not a list at the
        // top. Sorted keys make the output independent of member order, and ensure_ascii=False
        // keeps Hangul as letters instead of escapes.
        return fixtures::runPython(QStringLiteral("import json,sys\n"
                                                  "d=json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                                                  "assert isinstance(d, list)\n"
                                                  "sys.stdout.write(json.dumps(d, sort_keys=True, ensure_ascii=False))"),
                                   {}, plain());
    }

    // Deletes the directory when the test ends, along with the key file and whatever else the test
    // put there.
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(AccountStoreTest, LookUpsAndLoginsFollowTheFirstExactMatch)
{
    // The order of the elements matters, because a look-up goes from the front and stops at the
    // first equal ID. The second "kim" shows this: its password pw3 is refused since the first
    // entry holds pw1.
    writeArray(QJsonArray{
        accountJson(QStringLiteral("kim"), hashOf(QStringLiteral("pw1"))),
        accountJson(QStringLiteral("Kim"), hashOf(QStringLiteral("pw2"))),
        accountJson(QStringLiteral("kim"), hashOf(QStringLiteral("pw3"))), // a duplicate: never reached
        5,                                                                 // not an account: skipped
        QJsonObject{{QStringLiteral("KEY_ID"), 7}, {QStringLiteral("KEY_PASSWORD"), QStringLiteral("x")}},
        accountJson(QStringLiteral("조사관"), hashOf(QStringLiteral("비밀 번호"))),
    });
    idpwController store(path);
    ASSERT_TRUE(store.idPWInfos());
    // The size counts the elements that are not accounts too: four accounts, the number 5 and the
    // object with a numeric ID make six. Nothing is dropped on reading.
    EXPECT_EQ(store.idPWInfos()->size(), 6);

    struct Case {
        const char* id;
        const char* password;
        LoginCheck expected;
    } cases[] = {
        {"kim", "pw1", LoginCheck::LoggedIn},
        {"kim", "pw1 ", LoginCheck::WrongPassword},  // a trailing space is part of the password
        {"kim", "pw3", LoginCheck::WrongPassword},   // the first of two equal IDs decides
        {"Kim", "pw2", LoginCheck::LoggedIn},
        {"KIM", "pw1", LoginCheck::UnknownID},       // IDs compare with case
        {"kim ", "pw1", LoginCheck::UnknownID},
        {"7", "x", LoginCheck::UnknownID},           // members that are not text
        {"조사관", "비밀 번호", LoginCheck::LoggedIn}, // read back as UTF-8
        {"조사관", "비밀번호", LoginCheck::WrongPassword},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(store.checkIDAndPW(id, QString::fromUtf8(c.password)), c.expected) << c.id << " / " << c.password;
    }
    EXPECT_EQ(store.getPWWithID(QStringLiteral("kim")), hashOf(QStringLiteral("pw1")));
    EXPECT_EQ(store.getPWWithID(QStringLiteral("KIM")), std::nullopt);
    // The numeric ID 7 is not turned into the text "7", so the element cannot be found by either
    // spelling.
    EXPECT_EQ(store.getPWWithID(QStringLiteral("7")), std::nullopt);
}

TEST_F(AccountStoreTest, WritesPrettyJsonScrambledWithMode0600AndKeepsForeignElements)
{
    // NOTE is a member that does not belong to an account entry. It is here to show that saving
    // keeps the whole object and not just the ID and the password.
    const QJsonObject extra{{QStringLiteral("KEY_ID"), QStringLiteral("lee")},
                            {QStringLiteral("KEY_PASSWORD"), hashOf(QStringLiteral("old"))},
                            {QStringLiteral("NOTE"), QStringLiteral("kept")}};
    const QJsonObject numericID{{QStringLiteral("KEY_ID"), 7}};
    writeArray(QJsonArray{5, numericID, extra});
    {
        // The store is gone before the file is examined, so the checks below see what reached the
        // disk and not what the object holds in memory.
        idpwController store(path);
        ASSERT_TRUE(store.addIDAndPW(QStringLiteral("조사관"), QStringLiteral("pw")));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type but keeps the set-ID and sticky bits beside the permissions.
    // The mode must be exactly read and write for the owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Pretty-printed UTF-8 ending in one line end.
    const QByteArray text = plain();
    EXPECT_TRUE(text.startsWith("[\n")) << text.left(20).toStdString();
    EXPECT_TRUE(text.endsWith("]\n") && !text.endsWith("\n\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("조사관").toUtf8()));

    // The new account at the front; the elements that are not accounts as they were.
    const QByteArray view = pythonView();
    // By now Python has accepted the text as a list, so the elements can be compared as Qt values.
    // The JSON is thus checked by a parser other than Qt's.
    const QJsonArray a = QJsonDocument::fromJson(view).array();
    // Three elements were written and one account added. The old ones move from positions 0, 1 and
    // 2 to 1, 2 and 3.
    ASSERT_EQ(a.size(), 4) << view.toStdString();
    EXPECT_EQ(a.at(0).toObject().value(QStringLiteral("KEY_ID")).toString(), QStringLiteral("조사관"));
    EXPECT_TRUE(a.at(0).toObject().value(QStringLiteral("KEY_PASSWORD")).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(a.at(1), QJsonValue(5));
    EXPECT_EQ(a.at(2), numericID);
    // Compares the whole object, so a lost NOTE or a changed hash of "lee" would both show.
    EXPECT_EQ(a.at(3), extra);

    // A new store reads the file back: the new password logs in.
    idpwController again(path);
    EXPECT_EQ(again.checkIDAndPW(QStringLiteral("조사관"), QStringLiteral("pw")), LoginCheck::LoggedIn);
    EXPECT_EQ(again.checkIDAndPW(QStringLiteral("lee"), QStringLiteral("old")), LoginCheck::LoggedIn);
}

TEST_F(AccountStoreTest, ALegacySha1EntryLogsInOnceAndIsArgon2idAfterwards)
{
    const QString legacy = sha1sumOf(dir.path(), QStringLiteral("옛 비밀"));
    // Despite its name, MD5String is expected to return the SHA-1 in upper-case hex. The external
    // sha1sum gives the reference value.
    EXPECT_EQ(CryptoUtils::MD5String(QStringLiteral("옛 비밀")), legacy);
    const QJsonObject other = accountJson(QStringLiteral("lee"), hashOf(QStringLiteral("pw")));
    // Three forms of entry side by side: "lee" is already Argon2id, "park" holds the old digest
    // and "choi" the same digest in lower case. Only "park" may change.
    writeArray(QJsonArray{other, accountJson(QStringLiteral("park"), legacy),
                          accountJson(QStringLiteral("choi"), legacy.toLower())});
    // Each check below builds a new store on the path, so it works from the file and not from a
    // list an earlier check left in memory.
    const QByteArray before = raw();

    // A wrong password changes nothing.
    EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("park"), QStringLiteral("옛비밀")), LoginCheck::WrongPassword);
    EXPECT_EQ(raw(), before);
    // Only upper-case hex is the old form.
    EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("choi"), QStringLiteral("옛 비밀")), LoginCheck::WrongPassword);

    // The correct password does two things here: it logs in, and the store replaces the digest
    // with an Argon2id string and saves the file.
    EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("park"), QStringLiteral("옛 비밀")), LoginCheck::LoggedIn);
    const QJsonArray after = QJsonDocument::fromJson(pythonView()).array();
    ASSERT_EQ(after.size(), 3);
    // The upgrade must touch the matching entry alone. The neighbours at 0 and 2 keep their
    // positions and values, including the lower-case digest that was refused above.
    EXPECT_EQ(after.at(0), other);
    const QString upgraded = after.at(1).toObject().value(QStringLiteral("KEY_PASSWORD")).toString();
    EXPECT_TRUE(CryptoUtils::isPasswordHash(upgraded)) << upgraded.toStdString();
    EXPECT_EQ(after.at(2).toObject().value(QStringLiteral("KEY_PASSWORD")).toString(), legacy.toLower());

    // From now on the Argon2id string is what logs in.
    const QByteArray upgradedFile = raw();
    EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("park"), QStringLiteral("옛 비밀")), LoginCheck::LoggedIn);
    // The entry is no longer in the old form, so a login has nothing to upgrade and the file keeps
    // its bytes.
    EXPECT_EQ(raw(), upgradedFile);
}

TEST_F(AccountStoreTest, AFailedRehashSaveStillLogsIn)
{
    // The file is reached through a link: it reads, but the store never writes through one.
    const QString real = dir.path() + QStringLiteral("/real.scrtkey");
    // The entry has to hold the old digest: that is what makes a successful login try to save. An
    // Argon2id entry would log in without reaching the failure tested here.
    const QByteArray plainText = QJsonDocument(QJsonArray{accountJson(QStringLiteral("park"), CryptoUtils::MD5String(QStringLiteral("pw")))}).toJson();
    ASSERT_TRUE(fixture::writeFile(real, fixture::scramble(plainText)));
    fixtures::makeSymlink(real, path);
    // Reading follows the link, so these are the bytes of the real file.
    const QByteArray before = raw();

    // Must exist before the login, since the message about the failed save is logged during that
    // call.
    platform::LogCapture log;
    EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("park"), QStringLiteral("pw")), LoginCheck::LoggedIn);
    EXPECT_EQ(raw(), before);
    // Equal bytes alone would not prove this: a save that put a new regular file in place of the
    // link would leave the real file untouched as well.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(log.contains(QStringLiteral("the account file was not saved"))) << log.messages().join('\n').toStdString();
}

TEST_F(AccountStoreTest, EditsSaveAndIndicesOutsideTheListChangeNothing)
{
    writeArray(QJsonArray{accountJson(QStringLiteral("a"), hashOf(QStringLiteral("1"))),
                          accountJson(QStringLiteral("b"), hashOf(QStringLiteral("2")))});
    idpwController store(path);
    const QByteArray before = raw();
    // Two entries make 0 and 1 the valid indices. Index 2 is the first one past the end, and -1
    // lies below the range.
    EXPECT_FALSE(store.removeIDAtIndex(2));
    EXPECT_FALSE(store.removeIDAtIndex(-1));
    EXPECT_FALSE(store.editPWWithID(QStringLiteral("x"), QStringLiteral("y"), 2));
    EXPECT_EQ(raw(), before);

    // The edit replaces the ID along with the password, so entry 1 turns from "b" into "c".
    // Removing entry 0 then takes "a" away and leaves "c" as the single account.
    ASSERT_TRUE(store.editPWWithID(QStringLiteral("c"), QStringLiteral("3"), 1));
    ASSERT_TRUE(store.removeIDAtIndex(0));
    // A second store shows that both edits were saved without an explicit call to saveIDPWInfo.
    idpwController reread(path);
    ASSERT_EQ(reread.idPWInfos()->size(), 1);
    EXPECT_EQ(reread.checkIDAndPW(QStringLiteral("c"), QStringLiteral("3")), LoginCheck::LoggedIn);
    // The old ID is gone, hence UnknownID and not WrongPassword.
    EXPECT_EQ(reread.checkIDAndPW(QStringLiteral("b"), QStringLiteral("2")), LoginCheck::UnknownID);
}

TEST_F(AccountStoreTest, ResetNeedsTheDefaultAccountOfTheSettings)
{
    const QString defaultHash = hashOf(QStringLiteral("기본 비밀"));
    // An invalid QVariant stands for a setting that is absent. Reset wants an ID that is not empty
    // and a password already in Argon2id form; clear text and a SHA-1 digest are turned down.
    struct Case {
        const char* name;
        QVariant id;
        QVariant hash;
        bool resets;
    } cases[] = {
        {"neither setting", QVariant(), QVariant(), false},
        {"an ID only", QStringLiteral("admin"), QVariant(), false},
        {"a password in the clear", QStringLiteral("admin"), QStringLiteral("기본 비밀"), false},
        {"an SHA-1 digest", QStringLiteral("admin"), CryptoUtils::MD5String(QStringLiteral("기본 비밀")), false},
        {"an empty ID", QString(), defaultHash, false},
        {"both", QStringLiteral("admin"), defaultHash, true},
    };
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for every case, because a successful reset replaces the list.
        writeArray(QJsonArray{accountJson(QStringLiteral("a"), hashOf(QStringLiteral("1"))),
                              accountJson(QStringLiteral("b"), hashOf(QStringLiteral("2")))});
        const QByteArray before = raw();
        // Both settings are set in every pass, so no value carries over from the case before.
        s->setObject(c.id, idpwController::defaultAccountIDKey());
        s->setObject(c.hash, idpwController::defaultAccountPasswordHashKey());
        platform::LogCapture log;
        idpwController store(path);
        EXPECT_EQ(store.reset(), c.resets);
        if (!c.resets) {
            EXPECT_EQ(raw(), before);
            EXPECT_TRUE(log.contains(QStringLiteral("no default account in the settings")));
            continue;
        }
        const QJsonArray a = QJsonDocument::fromJson(pythonView()).array();
        // Reset discards "a" and "b" and leaves the default account alone in the list. The hash
        // from the settings is stored as it is, not hashed again.
        EXPECT_EQ(a, QJsonArray{accountJson(QStringLiteral("admin"), defaultHash)});
        EXPECT_EQ(idpwController(path).checkIDAndPW(QStringLiteral("admin"), QStringLiteral("기본 비밀")), LoginCheck::LoggedIn);
    }
}

TEST_F(AccountStoreTest, DamagedFilesStayByteForByteAndStillAskForALogin)
{
    // Each case fills one of the two byte fields, and an empty rawBytes means the other one is
    // scrambled first. In the third case the JSON structure is sound; the ID's first byte cannot
    // start a UTF-8 sequence.
    struct Case {
        const char* name;
        QByteArray scrambledPlain; // scrambled before writing
        QByteArray rawBytes;       // written as they are
    } cases[] = {
        {"an object", "{\"KEY_ID\": \"a\", \"KEY_PASSWORD\": \"b\"}\n", {}},
        {"not JSON", "[{\"KEY_ID\": \"a\",", {}},
        {"not UTF-8", "[{\"KEY_ID\": \"\xB0\xA1\", \"KEY_PASSWORD\": \"b\"}]\n", {}},
        {"never scrambled", {}, "[{\"KEY_ID\": \"a\", \"KEY_PASSWORD\": \"b\"}]\n"},
    };
    // A valid default account is in place, so when reset refuses below, the damaged file is the
    // reason and not a missing setting.
    PXUserDefaults::standardUserDefaults()->setObject(QStringLiteral("admin"), idpwController::defaultAccountIDKey());
    PXUserDefaults::standardUserDefaults()->setObject(hashOf(QStringLiteral("1")), idpwController::defaultAccountPasswordHashKey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixture::writeFile(path, c.rawBytes.isEmpty() ? fixture::scramble(c.scrambledPlain) : c.rawBytes));
        const QByteArray before = raw();
        EXPECT_TRUE(idpwController::requiresLogin(path));
        idpwController store(path);
        // No list at all is different from an empty list. The store holds nothing it could write
        // back, and the edits below must fail instead of replacing the file.
        EXPECT_FALSE(store.idPWInfos().has_value());
        EXPECT_EQ(store.getPWWithID(QStringLiteral("a")), std::nullopt);
        EXPECT_EQ(store.checkIDAndPW(QStringLiteral("a"), QStringLiteral("b")), LoginCheck::UnknownID);
        EXPECT_FALSE(store.addIDAndPW(QStringLiteral("a"), QStringLiteral("b")));
        EXPECT_FALSE(store.removeIDAtIndex(0));
        EXPECT_FALSE(store.editPWWithID(QStringLiteral("a"), QStringLiteral("b"), 0));
        EXPECT_FALSE(store.reset());
        // Even a direct save is refused, as it would overwrite content that could not be read.
        EXPECT_FALSE(store.saveIDPWInfo());
        EXPECT_EQ(raw(), before);
    }
}

TEST_F(AccountStoreTest, WhenTheConsoleAsksForALogin)
{
    struct Case {
        const char* name;
        // An absent value and an empty one are separate cases: with no file the console opens
        // freely, while an existing file without content asks for a login.
        std::optional<QByteArray> plainText; // absent: no file
        bool asks;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"an empty list", QByteArray("[\n]\n"), false},
        {"one account", QJsonDocument(QJsonArray{accountJson(QStringLiteral("a"), hashOf(QStringLiteral("1")))}).toJson(), true},
        {"elements that are not accounts", QByteArray("[5]"), true},
        {"an empty file", QByteArray(), true},
        {"garbage", QByteArray("\x01\x02\x03"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that a case without text really finds nothing at
        // the path.
        QFile::remove(path);
        if (c.plainText) {
            ASSERT_TRUE(fixture::writeFile(path, fixture::scramble(*c.plainText)));
        }
        // Only a missing file or a readable empty list goes without a login. A list that holds
        // just the number 5 already asks, although nobody could log in with it.
        EXPECT_EQ(idpwController::requiresLogin(path), c.asks);
    }
    // Something that is not a file, or a link to nothing: asked, never written over.
    QFile::remove(path);
    // Puts a directory where the file should be. It has to be removed again before the link can
    // take the same path.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_TRUE(idpwController::requiresLogin(path));
    EXPECT_FALSE(idpwController(path).addIDAndPW(QStringLiteral("a"), QStringLiteral("b")));
    ASSERT_TRUE(QDir(path).removeRecursively());
    fixtures::makeSymlink(dir.path() + QStringLiteral("/nowhere"), path);
    // A check that follows the link would find nothing and take this for a missing file. The link
    // itself counts, so a login is asked for.
    EXPECT_TRUE(idpwController::requiresLogin(path));

    // The first account made where there was no file.
    QFile::remove(path);
    EXPECT_TRUE(idpwController(path).addIDAndPW(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(idpwController::requiresLogin(path));
}

TEST_F(AccountStoreTest, NoIdPasswordOrHashReachesTheLog)
{
    // The stored digest is on the list of secrets too, so it must be known before the login
    // upgrades it.
    const QString legacy = CryptoUtils::MD5String(QStringLiteral("secret-pw"));
    platform::LogCapture log;
    {
        writeArray(QJsonArray{accountJson(QStringLiteral("secret-id"), legacy)});
        idpwController store(path);
        // These calls cover a wrong password, an unknown ID and a login that upgrades the entry.
        // The reset after them fails and logs, because SetUp removed the default account.
        store.checkIDAndPW(QStringLiteral("secret-id"), QStringLiteral("wrong-pw"));
        store.checkIDAndPW(QStringLiteral("other-id"), QStringLiteral("secret-pw"));
        store.checkIDAndPW(QStringLiteral("secret-id"), QStringLiteral("secret-pw"));
        store.reset();
    }
    // Every failure path that logs: a damaged file, a failed save.
    writePlain("{\"KEY_ID\": \"secret-id\"}");
    idpwController(path).addIDAndPW(QStringLiteral("secret-id"), QStringLiteral("secret-pw"));
    QFile::remove(path);
    // With a directory at the path, the login check cannot read a file at all.
    ASSERT_TRUE(QDir().mkpath(path));
    idpwController(path).checkIDAndPW(QStringLiteral("secret-id"), QStringLiteral("secret-pw"));

    const QString all = log.messages().join(QLatin1Char('\n'));
    // If nothing had been captured, every check below would pass without proving anything.
    EXPECT_FALSE(all.isEmpty());
    // The "$argon2id$" prefix stands for all new hashes, whose full text the test does not know.
    for (const QString& secret : {QStringLiteral("secret-id"), QStringLiteral("other-id"), QStringLiteral("secret-pw"),
                                  QStringLiteral("wrong-pw"), legacy, QStringLiteral("$argon2id$")})
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString() << " in " << all.toStdString();
}

TEST(AccountStoreDemoTool, WritesOneAccountWithAFreshRandomPasswordIntoTheHomeItRunsIn)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Starts from the real environment, so the tool runs as usual, and then points the home and
    // XDG directories at the temporary one. The account file lands there and not in the user's own
    // documents.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QStringList passwords;
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(SCRUTOR_DEMO_ACCOUNT_TOOL), {QStringLiteral("--id"), QStringLiteral("데모")});
        // Also false when the tool could not be started, so the exit code is looked at only after
        // a finished run.
        ASSERT_TRUE(tool.waitForFinished(testtime::guardMs(60000)));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        // Takes everything after the first "password:" and trims it. The password must therefore
        // be the last thing printed, or the length of 12 would not match.
        const QString password = out.section(QStringLiteral("password:"), 1).trimmed();
        EXPECT_EQ(password.size(), 12) << out.toStdString();
        passwords << password;
    }
    EXPECT_NE(passwords[0], passwords[1]);
    const QString path = home.path() + QStringLiteral("/Documents/Scrutor/key.scrtkey");
    idpwController store(path);
    ASSERT_TRUE(store.idPWInfos());
    // The second run adds to the file of the first one. Both entries have the same ID, so the
    // order decides which password works.
    EXPECT_EQ(store.idPWInfos()->size(), 2);
    // The newer account comes first and decides.
    EXPECT_EQ(store.checkIDAndPW(QStringLiteral("데모"), passwords[1]), LoginCheck::LoggedIn);
    EXPECT_EQ(store.checkIDAndPW(QStringLiteral("데모"), passwords[0]), LoginCheck::WrongPassword);
    // Searches the file's bytes as stored, without unscrambling them.
    EXPECT_FALSE(fixture::readFile(path)->contains(passwords[1].toUtf8()));
}
