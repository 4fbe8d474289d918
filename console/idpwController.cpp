/*
 * Holds the accounts as a JSON array in memory and mirrors changes to a scrambled file. The
 * constructor reads the file once and keeps the outcome as a state plus an optional array: the
 * array is present after a missing file, an empty one or a parsed list, and absent otherwise.
 * Look-ups walk that array; changes alter it and then go through saveIDPWInfo, and both give up
 * when it is absent. A login check can write too, when it replaces an older hash.
 */
#include "console/idpwController.h"

#include "console/CryptoUtils.h"
#include "data/CommonLib.h"
#include "data/PXUserDefaults.h"
#include "data/RegularFile.h"
#include "platform/Log.h"
#include "platform/NoFollowFile.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>

#include <cstdio>
#include <limits>

namespace {

const QString kID = QStringLiteral("KEY_ID");
const QString kPassword = QStringLiteral("KEY_PASSWORD");

// An account file is a few hundred bytes per account; anything far beyond is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The account's ID and stored hash, when the element is an object whose two members are
// text.
bool accountOf(const QJsonValue& element, QString* id, QString* hash)
{
    if (!element.isObject())
        return false;
    const QJsonObject o = element.toObject();
    const QJsonValue i = o.value(kID);
    const QJsonValue h = o.value(kPassword);
    if (!i.isString() || !h.isString())
        return false;
    *id = i.toString();
    // A caller that needs only the ID passes null here. The member was still checked above, so an
    // entry without a text hash is not found by its ID either.
    if (hash)
        *hash = h.toString();
    return true;
}

// Anything but a regular file at `path` (a link, folder, FIFO, device) is never written
// over; a missing file is made.
bool mayWriteAt(const QString& path)
{
    struct stat info {};
    // lstat looks at the name itself, so even a link to a regular file fails the S_ISREG test. Of
    // the errors only ENOENT permits a write; after another one it is unknown what stands there.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

} // namespace

idpwController::idpwController() : idpwController(accountFilePath()) {}

idpwController::idpwController(const QString& path) : m_path(path)
{
    read();
}

QString idpwController::accountFilePath()
{
    return PXUserDefaults::standardUserDefaults()->defaultPath() + QStringLiteral("/key.scrtkey");
}

QString idpwController::defaultAccountIDKey()
{
    return QStringLiteral("DefaultAccountID");
}

QString idpwController::defaultAccountPasswordHashKey()
{
    return QStringLiteral("DefaultAccountPasswordHash");
}

void idpwController::read()
{
    // Dropped first, so the branches that return without setting a list leave it absent.
    m_idAndPWInfos.reset();
    struct stat info {};
    // Only ENOENT counts as missing; after another lstat error the open below decides.
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0 && errno == ENOENT) {
        // No account file yet: an empty list that the first save writes.
        m_state = FileState::Missing;
        m_idAndPWInfos = QJsonArray();
        return;
    }
    const StdioFile file = openRegularFileForReading(m_path);
    const std::optional<QByteArray> bytes =
        file ? platform::readWhole(fileno(file.get()), kMaxFileBytes) : std::optional<QByteArray>();
    if (!bytes) {
        // Never replaced by a save: the accounts in it may still be wanted.
        m_state = FileState::Unreadable;
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("the account file cannot be read"));
        return;
    }
    // A file of zero bytes gives a usable empty list like a missing one, but its own state makes
    // requiresLogin answer true.
    if (bytes->isEmpty()) {
        m_state = FileState::Empty;
        m_idAndPWInfos = QJsonArray();
        return;
    }
    // Unscrambling works in place, so it gets a buffer of its own; the non-const data() detaches
    // it from `bytes`.
    QByteArray plain = *bytes;
    CommonLib::DecryptBytes(reinterpret_cast<unsigned char*>(plain.data()), uint32_t(plain.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        m_state = FileState::NotArray;
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("the account file is not a list of accounts; it is left as it is"));
        return;
    }
    m_state = FileState::Array;
    m_idAndPWInfos = doc.array();
}

bool idpwController::requiresLogin(const QString& path)
{
    const idpwController store(path);
    switch (store.m_state) {
    case FileState::Missing:
        return false;
    case FileState::Array:
        // The Array state implies that the list is present. "[]" asks for no login, while an array
        // with a single element asks for one even if that element is not an account.
        return !store.m_idAndPWInfos->isEmpty();
    case FileState::Empty:
    case FileState::Unreadable:
    case FileState::NotArray:
        break;
    }
    return true;
}

qsizetype idpwController::indexOfID(const QString& ID) const
{
    if (!m_idAndPWInfos)
        return -1;
    // The first match wins, and addIDAndPW inserts at the front, so of two accounts with the same
    // ID the one added last is found.
    for (qsizetype i = 0; i < m_idAndPWInfos->size(); ++i) {
        QString id;
        if (accountOf(m_idAndPWInfos->at(i), &id, nullptr) && id == ID)
            return i;
    }
    return -1;
}

std::optional<QString> idpwController::getPWWithID(const QString& ID) const
{
    const qsizetype i = indexOfID(ID);
    if (i < 0)
        return std::nullopt;
    QString id;
    QString hash;
    // The answer needs no test: indexOfID returned this index only after the same check had
    // passed.
    accountOf(m_idAndPWInfos->at(i), &id, &hash);
    return hash;
}

QJsonObject idpwController::account(const QString& ID, const QString& passwordHash)
{
    return QJsonObject{{kID, ID}, {kPassword, passwordHash}};
}

bool idpwController::addIDAndPW(const QString& ID, const QString& PW)
{
    if (!m_idAndPWInfos)
        return false;
    // Hashed before the list is touched, so a failed hash, reported as an empty string, changes
    // nothing.
    const QString hash = CryptoUtils::passwordHash(PW);
    if (hash.isEmpty())
        return false;
    m_idAndPWInfos->prepend(account(ID, hash));
    return saveIDPWInfo();
}

bool idpwController::removeIDAtIndex(qsizetype index)
{
    if (!m_idAndPWInfos || index < 0 || index >= m_idAndPWInfos->size())
        return false;
    m_idAndPWInfos->removeAt(index);
    return saveIDPWInfo();
}

bool idpwController::editPWWithID(const QString& ID, const QString& PW, qsizetype index)
{
    if (!m_idAndPWInfos || index < 0 || index >= m_idAndPWInfos->size())
        return false;
    const QString hash = CryptoUtils::passwordHash(PW);
    if (hash.isEmpty())
        return false;
    // The whole element is replaced: the ID may differ from the one that stood here, and other
    // members of the old entry go, unlike in the upgrade of checkIDAndPW.
    m_idAndPWInfos->replace(index, account(ID, hash));
    return saveIDPWInfo();
}

bool idpwController::reset()
{
    if (!m_idAndPWInfos)
        return false;
    const PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QVariant id = settings->objectForKey(defaultAccountIDKey());
    const QVariant hash = settings->objectForKey(defaultAccountPasswordHashKey());
    // Both values are checked before the list is replaced. The type test refuses a missing value,
    // and also a number, which toString would otherwise turn into text.
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty() || hash.typeId() != QMetaType::QString
        || !CryptoUtils::isPasswordHash(hash.toString())) {
        qCWarning(lcConsole).noquote()
            << PX_WHERE(QStringLiteral("no default account in the settings (\"%1\" and an Argon2id string in \"%2\"); "
                                       "the account file is kept")
                            .arg(defaultAccountIDKey(), defaultAccountPasswordHashKey()));
        return false;
    }
    m_idAndPWInfos = QJsonArray{account(id.toString(), hash.toString())};
    return saveIDPWInfo();
}

bool idpwController::saveIDPWInfo()
{
    if (!m_idAndPWInfos)
        return false;
    QByteArray bytes = QJsonDocument(*m_idAndPWInfos).toJson(QJsonDocument::Indented);
    // Leaves exactly one newline at the end, however many toJson wrote.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    bytes.append('\n');
    // Encrypt is given a 32-bit length; a larger size would be cut by the cast and only part of
    // the bytes scrambled.
    if (bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return false;
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));

    auto fail = [](const QString& why) {
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("the account file was not saved: %1").arg(why));
        return false;
    };
    if (!mayWriteAt(m_path))
        return fail(QStringLiteral("something that is not a regular file is in its place"));
    // Only the owner may read the hashes, from the first byte on; a link put at the name
    // meanwhile is replaced, never written through.
    platform::SafeWrite file(m_path, "account file");
    file.setMode(S_IRUSR | S_IWUSR);
    // The steps stop at the first failure, so commit runs only after all bytes were written.
    if (!file.open() || !file.write(bytes) || !file.commit())
        return fail(file.errorString());
    return true;
}

idpwController::LoginCheck idpwController::checkIDAndPW(const QString& ID, const QString& PW)
{
    const qsizetype i = indexOfID(ID);
    if (i < 0)
        return LoginCheck::UnknownID;
    // indexOfID has just found this ID in the same list, so the optional holds a value.
    const QString stored = *getPWWithID(ID);
    // Only LegacyMatch leaves the switch and goes on to the upgrade below; the other results
    // answer at once.
    switch (CryptoUtils::checkPassword(stored, PW)) {
    case CryptoUtils::Check::Mismatch:
        return LoginCheck::WrongPassword;
    case CryptoUtils::Check::Match:
        return LoginCheck::LoggedIn;
    case CryptoUtils::Check::LegacyMatch:
        break;
    }
    // An old SHA-1 entry: from now on the account holds the Argon2id string, and its
    // other members stay as they were.
    const QString hash = CryptoUtils::passwordHash(PW);
    if (hash.isEmpty()) {
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("an old password entry could not be rehashed"));
        return LoginCheck::LoggedIn;
    }
    QJsonObject upgraded = m_idAndPWInfos->at(i).toObject();
    upgraded.insert(kPassword, hash);
    m_idAndPWInfos->replace(i, upgraded);
    if (!saveIDPWInfo())
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("an old password entry stays until the next login"));
    return LoginCheck::LoggedIn;
}
