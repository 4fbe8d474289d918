#pragma once
// The image button behind the main window's option buttons: it keeps its own on/off
// state and shows one of two images according to it.
#include <QColor>
#include <QPixmap>
#include <QPushButton>

class PXCheckButton : public QPushButton {
    Q_OBJECT
public:
    explicit PXCheckButton(QWidget* parent = nullptr);

    // A hook for subclasses; does nothing.
    virtual void setSetup() {}

    // Stores the state, then shows the check image when it is not 0, else the
    // uncheck image.
    void setState(qint64 state);
    // The stored state, unchanged (not the base button's checked flag).
    qint64 state() const { return m_state; }

    QPixmap checkImage() const { return m_checkImage; }
    void setCheckImage(const QPixmap& image) { m_checkImage = image; }
    QPixmap unCheckImage() const { return m_unCheckImage; }
    void setUnCheckImage(const QPixmap& image) { m_unCheckImage = image; }

    // The layer background behind the image.
    void setBackColor(const QColor& colour);
    QColor backColor() const { return m_back; }

private:
    qint64 m_state = 0;
    QPixmap m_checkImage;
    QPixmap m_unCheckImage;
    QColor m_back;
};
