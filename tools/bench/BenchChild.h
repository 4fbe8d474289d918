#pragma once
// What the console benchmarks share: each measurement in a process of its own (started
// from the benchmark's own executable), and a window like the console's main window to
// open documents in, shown and settled before a measurement starts (its first paint and
// the Korean font are not what is measured).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace benchchild {

// Runs this executable with `args`; answers the words of its standard output, or none
// when it failed.
inline QStringList run(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ', Qt::SkipEmptyParts);
}

// Shows `window` with a Korean title line and a small table, as the console's file pane,
// and runs the event loop for half a second; answers its layout for what comes next.
inline QVBoxLayout* showConsoleLikeWindow(QWidget& window)
{
    window.resize(1000, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("스크루터2024 - 취합용(Kivo)"), &window));
    auto* pane = new QTableWidget(3, 2, &window);
    pane->setHorizontalHeaderLabels({QStringLiteral("파일명"), QStringLiteral("수정일")});
    pane->setItem(0, 0, new QTableWidgetItem(QStringLiteral("영업부_김철수_mac.hrf")));
    layout->addWidget(pane);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return layout;
}

} // namespace benchchild
