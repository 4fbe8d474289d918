// Scrutor_Kivo: the console.
#include "platform/Translation.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SCRUTOR_CONSOLE_VERSION));
    platform::installQtKoreanTranslation(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("스크루터2024 - 취합용(Kivo)"));
    window.show();
    return app.exec();
}
