// Measures a console login against libsodium's verification alone:
//   - verify alone: crypto_pwhash_str_verify of the stored Argon2id string;
//   - login: what the login window's worker does for one attempt: read the account file,
//     unscramble it, parse the JSON, look the ID up and verify the same string;
//   - through the window: the login window (offscreen unless QT_QPA_PLATFORM says
//     otherwise) from "확인" to the answer back on the GUI thread, with the longest gap
//     between two turns of the GUI thread's event loop (a 1 ms heartbeat timer), beside
//     the longest gap of the same heartbeat on an idle GUI thread (the machine's share).
// The looked-up account is the last of the file, so the whole list is scanned.
//
//   bench_console_login [accounts=20] [rounds=11]
//
// Goals: a login costs at most 1.2x the verification alone; no GUI stall over 100 ms.
#include "BenchConsole.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "console/CryptoUtils.h"
#include "console/idpwController.h"
#include "console/windows/PXLoginWindowController.h"
#include "data/PXUserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int accounts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    benchconsole::Session session(argc, argv);
    if (!session.isValid())
        return 1;
    if (sodium_init() < 0)
        return 1;

    // New accounts go to the front: the first one made ends up last.
    const QString path = idpwController::accountFilePath();
    const QString id = QStringLiteral("조사관-0");
    const QString password = QStringLiteral("password-0");
    for (int i = 0; i < accounts; ++i) {
        if (!idpwController(path).addIDAndPW(QStringLiteral("조사관-%1").arg(i), QStringLiteral("password-%1").arg(i))) {
            std::fprintf(stderr, "could not write the account file\n");
            return 1;
        }
    }
    const QByteArray stored = idpwController(path).getPWWithID(id).value_or(QString()).toLatin1();
    const QByteArray typed = password.toUtf8();

    // Each round runs both, taking turns at going first, so neither always meets the
    // machine in the same state.
    std::vector<double> verifyMs, loginMs;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool alone = (k == 0) == (r % 2 == 0);
            QElapsedTimer t;
            t.start();
            const bool ok = alone ? crypto_pwhash_str_verify(stored.constData(), typed.constData(),
                                                             quint64(typed.size())) == 0
                                  : idpwController(path).checkIDAndPW(id, password) == idpwController::LoginCheck::LoggedIn;
            (alone ? verifyMs : loginMs).push_back(benchconsole::ms(t));
            if (!ok) {
                std::fprintf(stderr, "the password did not verify\n");
                return 1;
            }
        }
    }

    // Through the window: the GUI thread keeps turning while the worker verifies.
    std::vector<double> windowMs, stallMs;
    PXLoginWindowController window(nullptr, path);
    window.show();
    QCoreApplication::processEvents();
    benchgui::Heartbeat heartbeat;
    // The same heartbeat while the GUI thread has nothing to do: what the machine alone
    // costs it.
    std::vector<double> idleStallMs;
    for (int r = 0; r < rounds; ++r) {
        heartbeat.start();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(benchconsole::median(loginMs)))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        heartbeat.stop();
        idleStallMs.push_back(heartbeat.longestMs());
    }
    for (int r = 0; r < rounds; ++r) {
        window.loginWindowIDField->setText(id);
        window.loginWindowPWField->setText(password);
        bool done = false;
        const QMetaObject::Connection c =
            QObject::connect(&window, &PXLoginWindowController::checkFinished, [&done] { done = true; });
        heartbeat.start();
        QElapsedTimer t;
        t.start();
        window.loginWindowOK();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        windowMs.push_back(benchconsole::ms(t));
        heartbeat.stop();
        stallMs.push_back(heartbeat.longestMs());
        QObject::disconnect(c);
        window.show(); // a successful login hides it
    }
    window.hide();

    const double verify = benchconsole::median(verifyMs);
    const double login = benchconsole::median(loginMs);
    std::printf("account file: %d accounts, %lld bytes; Argon2id (libsodium %s), opslimit %llu, memlimit %llu MiB\n",
                accounts, qint64(QFileInfo(path).size()), sodium_version_string(),
                static_cast<unsigned long long>(CryptoUtils::opsLimit()),
                static_cast<unsigned long long>(CryptoUtils::memLimitBytes() / (1024 * 1024)));
    std::printf("verify alone (baseline):  median %.1f ms over %d rounds\n", verify, rounds);
    std::printf("login (read+parse+verify): median %.1f ms  ratio %.2fx (goal at most 1.2x)\n", login, login / verify);
    std::printf("through the window:       median %.1f ms, longest GUI stall %.1f ms (goal under 100 ms)\n",
                benchconsole::median(windowMs), *std::max_element(stallMs.begin(), stallMs.end()));
    std::printf("idle GUI thread, same time: longest gap %.1f ms\n",
                *std::max_element(idleStallMs.begin(), idleStallMs.end()));
    std::printf("peak memory: %.0f MiB\n", benchhrf::peakMiB());
    return 0;
}
