#pragma once
// The splash shown while the console starts: a borderless, translucent black panel
// with the product's name, centred on its screen.
#include <QWidget>

class PXSplashScreenWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXSplashScreenWindowController(QWidget* parent = nullptr);
    ~PXSplashScreenWindowController() override;

    // Shows the splash centred on its screen at its own size.
    void showWindow();
    // Where the splash goes on a screen of `screen`: centred.
    static QPoint centredOrigin(const QRect& screen, const QSize& window);
};
