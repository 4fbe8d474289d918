// The check button keeps its own state and shows one of its two images by it; the
// information window shows the version and the last download day.
#include "agent/windows/PXAgentInfoWindowController.h"
#include "agent/windows/PXCheckButton.h"
#include "data/PXUserDefaults.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>

namespace {

QPixmap solid(const QColor& c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

// Renders the icon at the size solid() paints and reads a pixel near the middle, so the tests
// compare the colour on show and not which pixmap object was set.
QRgb shown(const PXCheckButton& b)
{
    return b.icon().pixmap(16, 16).toImage().pixel(8, 8);
}

TEST(PXCheckButton, AnyNonZeroStateShowsTheCheckImageAndIsKeptAsGiven)
{
    PXCheckButton b;
    b.setCheckImage(solid(Qt::red));
    b.setUnCheckImage(solid(Qt::blue));
    // The extremes catch a state narrowed on the way: the smallest qint64 has its low 32 bits all
    // zero, so cut to an int it would read as 0 and show the blue image.
    for (qint64 state : {qint64(1), qint64(-1), qint64(2), std::numeric_limits<qint64>::max(),
                         std::numeric_limits<qint64>::min()}) {
        b.setState(state);
        EXPECT_EQ(b.state(), state);
        EXPECT_EQ(shown(b), QColor(Qt::red).rgb()) << state;
    }
    b.setState(0);
    EXPECT_EQ(b.state(), 0);
    EXPECT_EQ(shown(b), QColor(Qt::blue).rgb());
}

TEST(PXCheckButton, StateNeverChangesTheImagesAndIsNotTheBaseCheckedFlag)
{
    PXCheckButton b;
    // With one pixmap in both roles, a difference between on and off could come only from the
    // button altering the picture itself.
    const QPixmap same = solid(Qt::green);
    b.setCheckImage(same);
    b.setUnCheckImage(same);
    b.setState(1);
    const QRgb on = shown(b);
    b.setState(0);
    EXPECT_EQ(shown(b), on);
    EXPECT_EQ(b.checkImage().cacheKey(), same.cacheKey());
    EXPECT_EQ(b.unCheckImage().cacheKey(), same.cacheKey());
    b.setState(5);
    EXPECT_FALSE(b.isChecked());
    // A click leaves the state to its owner.
    b.click();
    EXPECT_EQ(b.state(), 5);
}

TEST(PXCheckButton, WithoutImagesNothingIsShownAndNothingBreaks)
{
    PXCheckButton b;
    b.setState(1);
    EXPECT_TRUE(b.icon().isNull());
    b.setState(0);
    EXPECT_TRUE(b.icon().isNull());
}

TEST(PXAgentInfoWindowController, BeforeAnyDownloadTheDateIsEmpty)
{
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // The defaults object is shared, so a date left there earlier has to go before the constructor
    // fills the labels.
    s->removeObjectForKey(QStringLiteral("lastUpdateDate"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    PXAgentInfoWindowController w;
    EXPECT_EQ(w.versionLabel()->text(), QStringLiteral("3.1.4"));
    EXPECT_EQ(w.updatedDateLabel()->text(), QString());

    s->setUpdated(QStringLiteral("2024-03-05"));
    // Called by hand because the date was stored after the window was built; the label must follow
    // the store on this call.
    w.windowDidLoad();
    EXPECT_EQ(w.updatedDateLabel()->text(), QStringLiteral("2024-03-05"));
    s->removeObjectForKey(QStringLiteral("lastUpdateDate"));
}

} // namespace
