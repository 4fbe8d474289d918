#pragma once
// The console's account store: a list of investigator accounts (an ID and a password
// hash each) in the scrambled JSON file "key.scrtkey" of the base folder.
//
// The file is read whole, unscrambled and parsed as UTF-8 JSON, and written pretty-printed
// through a temporary file renamed over the old one, with mode 0600. Array elements that
// are not accounts (not objects, or with members that are not text) are skipped by the
// look-ups and written back as they were. A file that is not a JSON array, or that cannot
// be read, is never written: the store then has no list, and look-ups find nothing.
//
// Not thread-safe; an instance is used by one thread at a time.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class idpwController {
public:
    // Reads the account file of the base folder.
    idpwController();
    // Reads the account file at `path`.
    explicit idpwController(const QString& path);

    // "<base folder>/key.scrtkey".
    static QString accountFilePath();
    // Whether the console asks for a login before it opens for work: the account file is
    // there (as anything) and is not an empty JSON array. A damaged or unreadable file
    // asks too, so spoiling the file never opens the console without a login.
    static bool requiresLogin(const QString& path = accountFilePath());

    // The settings that name the default account of reset(): its ID and the Argon2id
    // string of its password (never the password).
    static QString defaultAccountIDKey();
    static QString defaultAccountPasswordHashKey();

    // The stored password hash of the first account whose ID equals `ID` exactly
    // (case-sensitive); absent when there is none.
    std::optional<QString> getPWWithID(const QString& ID) const;
    // Inserts a new account at the front (a duplicate ID is accepted) and saves.
    bool addIDAndPW(const QString& ID, const QString& PW);
    // Removes the entry at `index` and saves; an index outside the list changes nothing.
    bool removeIDAtIndex(qsizetype index);
    // Replaces the entry at `index` by a new account and saves; an index outside the list
    // changes nothing.
    bool editPWWithID(const QString& ID, const QString& PW, qsizetype index);
    // Empties the list, adds the default account of the settings and saves. Without a
    // default account in the settings nothing changes and it answers NO.
    bool reset();
    // Writes the file; NO (and the old file as it was) when there is no list or a write
    // fails.
    bool saveIDPWInfo();
    // Reading happens at creation.
    void loadIDPWInfo() {}
    // The list; absent when the file could not be read or is not a JSON array.
    const std::optional<QJsonArray>& idPWInfos() const { return m_idAndPWInfos; }

    enum class LoginCheck { LoggedIn, UnknownID, WrongPassword };
    // Checks a typed ID and password against the first account with that ID. An old
    // SHA-1 entry that matches is replaced by the password's Argon2id string and saved;
    // a failed save is logged and the login still succeeds. Takes as long as one or two
    // Argon2id hashes: run it off the GUI thread.
    LoginCheck checkIDAndPW(const QString& ID, const QString& PW);

private:
    enum class FileState { Missing, Empty, Array, Unreadable, NotArray };
    void read();
    // The index of the first account with this ID, or -1.
    qsizetype indexOfID(const QString& ID) const;
    static QJsonObject account(const QString& ID, const QString& passwordHash);

    QString m_path;
    FileState m_state = FileState::Missing;
    std::optional<QJsonArray> m_idAndPWInfos;
};
