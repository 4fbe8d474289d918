/*
 * Draws one tab button and tells a delegate when its delete button is pressed. The owner gives it
 * a name, a strip slot and an active flag through the setters; these update the label, the
 * position and the stored tab image that paintEvent draws. The name and the delete button are
 * child widgets laid over that image, and entering or leaving the tab shows or hides the delete
 * button. Deleting is only reported: the button neither closes the document nor removes itself.
 */
#include "console/windows/PXCustomTabViewItem.h"

#include "console/TabStrip.h"
#include "console/windows/ConsoleImages.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

PXCustomTabViewItem::PXCustomTabViewItem(QWidget* parent)
    : QAbstractButton(parent), m_textLabel(new QLabel(this)), m_deleteButton(new QToolButton(this))
{
    consoleimages::load();
    setFixedSize(kWidth, kHeight);
    move(0, 0);
    setFocusPolicy(Qt::NoFocus);
    m_image = consoleimages::pixmap("inactiveTab");

    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_textLabel->setGeometry(30, 0, 65, kHeight);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont small = m_textLabel->font();
    small.setPointSize(10);
    m_textLabel->setFont(small);
    m_textLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_textLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    // Lets clicks on the name fall through to the tab button beneath it.
    m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setGeometry(17, 7, 14, 14);
    m_deleteButton->setIcon(QIcon(consoleimages::pixmap("delete.png")));
    m_deleteButton->setIconSize(QSize(14, 14));
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->hide();
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { selectDelete(); });
}

PXCustomTabViewItem::~PXCustomTabViewItem() = default;

void PXCustomTabViewItem::setStringValue(const QString& text)
{
    m_text = text;
    // Only the label gets the shortened text; stringValue() and the tool tip keep the full name.
    m_textLabel->setText(m_textLabel->fontMetrics().elidedText(text, Qt::ElideRight, m_textLabel->width()));
    setToolTip(text);
}

// Slots are narrower than the button: slot 2 puts it at x = 220, and neighbours overlap by 125 -
// 110 = 15 points. A real slot only moves the button, so one hidden earlier has to be shown by the
// caller.
void PXCustomTabViewItem::setViewIndex(qint64 slot)
{
    m_viewIndex = slot;
    if (slot == TabStrip::kHidden) {
        hide();
        return;
    }
    move(int(slot * TabStrip::kSlotWidth), y());
}

void PXCustomTabViewItem::setActive(bool active)
{
    m_active = active;
    m_image = consoleimages::pixmap(active ? "activeTab" : "inactiveTab");
    update();
}

void PXCustomTabViewItem::selectDelete()
{
    if (m_delegate)
        m_delegate->customTabViewItemDidSelectDelete(this);
}

void PXCustomTabViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // While the mouse button is held down even an active tab is drawn with the inactive image,
    // which gives the press its feedback.
    p.drawPixmap(rect(), isDown() ? consoleimages::pixmap("inactiveTab") : m_image);
}

void PXCustomTabViewItem::enterEvent(QEnterEvent* event)
{
    m_deleteButton->show();
    QAbstractButton::enterEvent(event);
}

void PXCustomTabViewItem::leaveEvent(QEvent* event)
{
    m_deleteButton->hide();
    QAbstractButton::leaveEvent(event);
}
