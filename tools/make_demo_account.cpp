// Developer tool: writes one console account into the account file of the base folder
// that the settings object computes for the current HOME and XDG environment (run it
// inside a demo home), with a random password that it prints once. The account store
// keeps only the password's Argon2id string.
//
//   make_demo_account [--id ID]      (ID "demo" by default)
#include "console/idpwController.h"
#include "data/PXUserDefaults.h"

#include <QCoreApplication>

#include <sodium.h>

#include <cstdio>

namespace {

// Twelve characters without look-alikes (no 0/O, 1/l/I).
QString randomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 12; ++i)
        out.append(QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString id = QStringLiteral("demo");
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--id") && i + 1 < args.size() && !args.at(i + 1).isEmpty()) {
            id = args.at(++i);
        } else {
            std::fputs("usage: make_demo_account [--id ID]\n", stderr);
            return 2;
        }
    }
    if (sodium_init() < 0) {
        std::fputs("make_demo_account: libsodium could not start\n", stderr);
        return 1;
    }

    // Paths only: no external-address request from a tool.
    PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QString path = idpwController::accountFilePath();
    const QString password = randomPassword();
    idpwController store(path);
    const bool saved = store.addIDAndPW(id, password);
    settings->stopWorkersForShutdown();
    if (!saved) {
        std::fprintf(stderr, "make_demo_account: %s not written (unreadable, not a list of accounts, or not writable)\n",
                     qPrintable(path));
        return 1;
    }
    std::printf("account file: %s\nID:           %s\npassword:     %s\n", qPrintable(path), qPrintable(id),
                qPrintable(password));
    return 0;
}
