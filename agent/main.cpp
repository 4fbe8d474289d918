// ScrutorAgent_Kivo: hands control to the application's main loop with the
// application delegate.
#include "agent/windows/PXAppDelegate.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ScrutorAgent_Kivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SCRUTOR_AGENT_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    // Qt's own dialogs and network errors speak Korean too, whatever the locale.
    platform::installQtKoreanTranslation(app);

    PXAppDelegate delegate(QCoreApplication::arguments());
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
