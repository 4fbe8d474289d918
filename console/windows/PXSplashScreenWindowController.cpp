/*
 * Builds a frameless, see-through title panel that stays above other windows, and centres it on
 * its screen when shown. The constructor fixes the size that showWindow later centres by.
 */
#include "console/windows/PXSplashScreenWindowController.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

PXSplashScreenWindowController::PXSplashScreenWindowController(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PXSplashScreenWindowController"));
    setWindowOpacity(0.6);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* title = new QLabel(QStringLiteral("스크루터2024"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    QFont big = title->font();
    big.setPointSize(28);
    big.setBold(true);
    title->setFont(big);
    auto* subtitle = new QLabel(QStringLiteral("취합용(Kivo)"), this);
    subtitle->setObjectName(QStringLiteral("splashSubtitle"));
    QFont medium = subtitle->font();
    medium.setPointSize(14);
    subtitle->setFont(medium);
    for (QLabel* l : {title, subtitle}) {
        l->setAlignment(Qt::AlignCenter);
        l->setPalette(p);
        layout->addWidget(l);
    }
    resize(420, 220);
}

PXSplashScreenWindowController::~PXSplashScreenWindowController() = default;

// Halves the space left over on each axis and adds the screen's own origin, so it also works on a
// second screen. A 420 by 220 window on a 1920 by 1080 screen at 0, 0 goes to 750, 430; a window
// larger than the screen overhangs it on both sides.
QPoint PXSplashScreenWindowController::centredOrigin(const QRect& screen, const QSize& window)
{
    return {screen.x() + (screen.width() - window.width()) / 2, screen.y() + (screen.height() - window.height()) / 2};
}

void PXSplashScreenWindowController::showWindow()
{
    // Moved before show(), so the panel does not appear elsewhere first.
    if (const QScreen* s = screen())
        move(centredOrigin(s->geometry(), size()));
    show();
}
