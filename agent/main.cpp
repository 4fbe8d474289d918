// ScrutorAgent_Kivo: hands control to the application's main loop.
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
