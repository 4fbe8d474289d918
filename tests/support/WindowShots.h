#pragma once
// Layout checks of windows with Korean text: a window is shown, every label
// and button must get the room its text needs, and with SCRUTOR_SCREENSHOT_DIR set
// (tools/agent-window-shots and tools/console-window-shots run the layout tests under Xvfb) it is saved there as a PNG.
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace windowshots {

// The width the widest line of `text` needs.
inline int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The text a label shows: with a buddy, "&x" is a mnemonic (underlined x) and "&&" an "&".
inline QString shownText(const QLabel* l)
{
    if (!l->buddy())
        return l->text();
    QString out;
    const QString t = l->text();
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('&') && i + 1 < t.size())
            ++i;
        out += t.at(i);
    }
    return out;
}

// Texts of visible labels and buttons narrower than their text needs.
inline QStringList clippedTexts(QWidget* root)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty() && l->width() < widestLine(l->fontMetrics(), shownText(l)))
            out << l->text();
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty() && b->width() < b->minimumSizeHint().width())
            out << b->text();
    return out;
}

// Shows `w`, saves it as `name`.png when asked to, and checks that nothing is clipped.
inline void showAndSave(QWidget* w, const char* name)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testtime::guardMs(30000))) << name;
    const QString folder = qEnvironmentVariable("SCRUTOR_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"))) << name;
    }
    EXPECT_EQ(clippedTexts(w).join(QLatin1Char('|')).toStdString(), "") << name;
}

} // namespace windowshots
