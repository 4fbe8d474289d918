/*
 * Shows one of two stored images for a state; the image setters only store, so setState() has to
 * run after them before the icon changes.
 */
#include "agent/windows/PXCheckButton.h"

PXCheckButton::PXCheckButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setSetup();
}

void PXCheckButton::setState(qint64 state)
{
    m_state = state;
    const QPixmap& image = state != 0 ? m_checkImage : m_unCheckImage;
    setIcon(QIcon(image));
    // Uses the logical size: 64 pixels at ratio 2 make a 32-wide icon.
    if (!image.isNull())
        setIconSize(image.deviceIndependentSize().toSize());
}

void PXCheckButton::setBackColor(const QColor& colour)
{
    if (colour == m_back)
        return;
    m_back = colour;
    setStyleSheet(QStringLiteral("PXCheckButton { background-color: %1; border: none; color: white; }"
                                 "PXCheckButton:disabled { background-color: %1; }")
                      .arg(colour.name()));
}
