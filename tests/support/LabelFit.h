#pragma once
// Whole labels: every visible button, check box, radio button, label and one-column list
// title of a window must get the width its text needs (the text's advance plus the style's
// margins) and must not be cut by a parent's edge. A text cut on purpose ("…") passes only when the whole text
// is its tool tip (or a parent's). The checks run on a screen of 1366 x 768 (see
// TestMain), with the Korean font.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace labelfit {

inline constexpr QSize kScreen{1366, 768};

// The Korean font the windows are drawn with is installed (fonts-nanum).
inline bool koreanFontInstalled()
{
    for (const QString& family : QFontDatabase::families(QFontDatabase::Korean))
        if (family.contains(QLatin1String("Nanum"), Qt::CaseInsensitive) || family.contains(QStringLiteral("나눔")))
            return true;
    return false;
}

// The width a push button needs for its text and icon, without the style's
// smallest-button rule (a short text in a narrow button is still whole).
inline int pushButtonNeeds(const QPushButton* b)
{
    const QFontMetrics fm = b->fontMetrics();
    const QSize textSize = fm.size(Qt::TextShowMnemonic, b->text());
    int w = textSize.width();
    int h = textSize.height();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.features = QStyleOptionButton::None;
    if (b->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    if (b->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (b->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (!b->icon().isNull()) {
        w += b->iconSize().width() + 4;
        h = qMax(h, b->iconSize().height());
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
    }
    return b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(w, h), b).width();
}

// The width a control needs to show its whole text; 0 when it shows none.
inline int widthNeeded(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text().isEmpty() || l->wordWrap() ? 0 : l->minimumSizeHint().width();
    if (auto* b = qobject_cast<const QPushButton*>(w))
        return b->text().isEmpty() ? 0 : pushButtonNeeds(b);
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QToolButton*>(w))
        return static_cast<const QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    return 0;
}

// The part of `w` (in its own coordinates) that its parents up to the window leave
// visible; a scroll area's viewport does not cut (its content scrolls).
inline QRect visiblePart(const QWidget* w)
{
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        offset += p->pos();
        const QWidget* parent = p->parentWidget();
        if (!parent)
            break;
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
            && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            break;
        r &= parent->rect().translated(-offset);
    }
    return r;
}

// A text cut on purpose: ends in "…" and the whole text is the tool tip of the control
// or of one of its parents.
inline bool elidedWithWholeTip(const QWidget* w, const QString& shown)
{
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    if (dots < 0)
        return false;
    const QString head = shown.left(dots);
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->toolTip().startsWith(head) && p->toolTip().size() > head.size())
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

inline QString describe(const QWidget* w, const QString& text, int has, int needs)
{
    return QStringLiteral("%1 \"%2\" %3<%4").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text).arg(has).arg(needs);
}

// Every visible label, button, check box and radio button of `root` whose text is cut,
// as "name "text" has<needs".
inline QStringList cutTexts(QWidget* root)
{
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        // A one-column list's header is its title.
        if (auto* header = qobject_cast<const QHeaderView*>(w); header && header->orientation() == Qt::Horizontal
                                                              && header->count() == 1 && header->stretchLastSection()) {
            const QString title = header->model() ? header->model()->headerData(0, Qt::Horizontal).toString() : QString();
            const int has = qMin(header->sectionSize(0), visiblePart(header).width());
            if (!title.isEmpty() && has < header->sectionSizeHint(0))
                out << describe(w, title, has, header->sectionSizeHint(0));
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (!label && !button)
            continue;
        const QString text = label ? label->text() : button->text();
        if (text.isEmpty())
            continue;
        const QRect seen = visiblePart(w);
        if (label && label->wordWrap()) {
            const int height = label->heightForWidth(seen.width());
            if (height > seen.height())
                out << describe(w, text, seen.height(), height);
            continue;
        }
        const int needs = widthNeeded(w);
        if (needs <= 0)
            continue;
        if (seen.width() < needs && !elidedWithWholeTip(w, text))
            out << describe(w, text, seen.width(), needs);
        else if (text.contains(QChar(0x2026)) && label && !elidedWithWholeTip(w, text))
            out << describe(w, text, seen.width(), needs) + QStringLiteral(" (cut, no tool tip)");
        else if (seen.height() < w->fontMetrics().height())
            out << describe(w, text, seen.height(), w->fontMetrics().height()) + QStringLiteral(" (height)");
    }
    return out;
}

// Shows `window` (a top-level) as it opens and then at its smallest size, and gives what
// is cut at each, prefixed by "default WxH: " or "minimum WxH: "; a window larger than
// the screen's free area is reported too.
// With SCRUTOR_SCREENSHOT_DIR set (the window-shot scripts run the tests under Xvfb on a
// 1366 x 768 screen), saves `window` there as `name`.png.
inline void saveShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("SCRUTOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline QStringList cutAtDefaultAndMinimum(QWidget* window, const QString& shotName = {})
{
    QStringList out;
    if (!window->isVisible())
        window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {QStringLiteral("not shown")};
    QApplication::processEvents();
    if (!shotName.isEmpty())
        saveShot(window, shotName + QStringLiteral("-default"));
    for (const QString& cut : cutTexts(window))
        out << QStringLiteral("default %1x%2: ").arg(window->width()).arg(window->height()) + cut;
    const QSize screen = window->screen() ? window->screen()->availableGeometry().size() : kScreen;
    if (window->width() > screen.width() || window->height() > screen.height())
        out << QStringLiteral("default size %1x%2 beyond the screen").arg(window->width()).arg(window->height());
    window->resize(1, 1);
    QApplication::processEvents();
    QApplication::processEvents();
    if (!shotName.isEmpty())
        saveShot(window, shotName + QStringLiteral("-minimum"));
    for (const QString& cut : cutTexts(window))
        out << QStringLiteral("minimum %1x%2: ").arg(window->width()).arg(window->height()) + cut;
    if (window->width() > screen.width() || window->height() > screen.height())
        out << QStringLiteral("minimum size %1x%2 beyond the screen").arg(window->width()).arg(window->height());
    return out;
}

// A window made for the check, with whatever must live as long as it.
struct Made {
    std::shared_ptr<void> owner;
    QWidget* window = nullptr;
};

template <typename T>
Made own(std::shared_ptr<T> w)
{
    QWidget* window = w.get();
    return {std::move(w), window};
}

} // namespace labelfit
