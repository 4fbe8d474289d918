// Scrutor_Kivo: the console. Documents named on the command line are the ones the
// system passes at launch; they open once start-up has ended.
#include "console/ConsoleLaunch.h"
#include "console/windows/PXAppDelegate.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Scrutor_Kivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SCRUTOR_CONSOLE_VERSION));
    platform::installQtKoreanTranslation(app);
    // Closing the main window goes through the quit questions, which end the loop.
    QApplication::setQuitOnLastWindowClosed(false);

    PXAppDelegate delegate;
    const QStringList documents = consolelaunch::commandLineDocuments(QCoreApplication::arguments());
    if (!documents.isEmpty())
        delegate.application_openFiles(documents);
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
