// The tab strip's taken and overflow list: the placements the document tabs rely on,
// a strip too narrow for one slot, and a long random walk of openings, clicks, closes
// and resizes that must never put two shown tabs in one slot or lose a tab.
#include "console/TabStrip.h"

#include <QSet>
#include <gtest/gtest.h>

#include <random>

namespace {

// x origin of the overflow button for a last slot L (the start of slot L + 1).
double xFor(qint64 lastSlot)
{
    // With slots 110 wide, as the boundaries in the first test show, xFor(3) is 440, which
    // lastSlotFor() turns back into 3.
    return double((lastSlot + 1) * TabStrip::kSlotWidth);
}

QString k(int i)
{
    return QStringLiteral("/docs/tab%1.hrf").arg(i);
}

// The width is set before awake(), and each tab is activated right after it is added, so the
// newest is selected. Once the tabs outnumber the slots, the newest holds the last slot:
// stripWith(6, 3) leaves tabs 0 to 2 in their own slots, tab 5 in slot 3, and tabs 3 and 4 listed.
TabStrip stripWith(int tabs, qint64 lastSlot)
{
    TabStrip s;
    s.setIndexButtonX(xFor(lastSlot));
    s.awake();
    for (int i = 0; i < tabs; ++i) {
        s.add(k(i));
        s.activeWithButton(k(i));
    }
    return s;
}

qint64 slotOf(const TabStrip& s, int i)
{
    // A key with no tab gives -2, which is no slot number, so a lost tab fails a comparison with a
    // slot instead of crashing on a null pointer.
    return s.tab(k(i)) ? s.tab(k(i))->slot : -2;
}

// What must hold after every operation.
void expectSound(const TabStrip& s, const std::string& where)
{
    QSet<qint64> taken;
    // Indexes must run 0, 1, 2 and so on without gaps in list order, so closing a tab has to
    // renumber those behind it.
    qint64 index = 0;
    int active = 0;
    for (const TabStrip::Tab& t : s.tabs()) {
        EXPECT_EQ(t.index, index++) << where;
        if (t.slot == TabStrip::kHidden) {
            EXPECT_TRUE(s.overflow().contains(t.key)) << where << " hidden but not listed: " << t.key.toStdString();
        } else {
            EXPECT_GE(t.slot, 0) << where;
            EXPECT_LE(t.slot, s.lastSlot()) << where;
            EXPECT_FALSE(taken.contains(t.slot)) << where << " two tabs in slot " << t.slot;
            taken.insert(t.slot);
            EXPECT_FALSE(s.overflow().contains(t.key)) << where << " shown and listed: " << t.key.toStdString();
        }
        // The active flag and selectedKey() both record the selection, so they must name the same
        // tab.
        if (t.active) {
            ++active;
            EXPECT_EQ(t.key, s.selectedKey()) << where;
        }
    }
    // The loop starts from the open tabs and would miss a list entry left by a closed tab or
    // entered twice; comparing the sizes catches both. Five tabs with four shown must leave
    // exactly one entry.
    EXPECT_EQ(s.overflow().size(), s.count() - taken.size()) << where;
    if (!s.tabs().isEmpty()) {
        EXPECT_EQ(active, 1) << where;
        // A failed ASSERT returns from this helper before the next line dereferences the pointer;
        // the calling test goes on.
        ASSERT_TRUE(s.tab(s.selectedKey())) << where;
        EXPECT_NE(s.tab(s.selectedKey())->slot, TabStrip::kHidden) << where << " the selected tab is hidden";
    }
}

TEST(TabStripSlots, LastSlotIsTruncatedAndNeverBelowZero)
{
    // At 549 four whole slots fit before the button, so the last is 3; 550 makes room for a fifth.
    // Below 110 no whole slot fits, and the answer is still 0.
    const struct {
        double x;
        qint64 last;
    } cases[] = {{440, 3}, {549, 3}, {550, 4}, {220, 1}, {219, 0}, {110, 0}, {50, 0}, {0, 0}, {-30, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TabStrip::lastSlotFor(c.x), c.last) << c.x;
}

TEST(TabStripSlots, FifthTabTakesTheLastSlotAndLowerActivationEmptiesIt)
{
    TabStrip s = stripWith(4, 3);
    EXPECT_EQ(slotOf(s, 3), 3);
    s.add(k(4));
    s.activeWithButton(k(4));
    EXPECT_EQ(slotOf(s, 4), 3);
    EXPECT_EQ(slotOf(s, 3), TabStrip::kHidden);
    EXPECT_EQ(s.overflow(), QStringList{k(3)});
    EXPECT_TRUE(s.indexButtonVisible());
    expectSound(s, "after five");

    // Tab 1 already has a slot, yet this call rearranges the strip: tab 4 gives up slot 3 and
    // joins tab 3 in the list.
    s.activeWithButton(k(1));
    EXPECT_EQ(s.selectedKey(), k(1));
    // Every tab of index 3 or more is in the overflow list; slot 3 is empty.
    EXPECT_EQ(s.overflow(), (QStringList{k(3), k(4)}));
    for (const TabStrip::Tab& t : s.tabs())
        EXPECT_NE(t.slot, 3) << t.key.toStdString();
    expectSound(s, "after activating index 1");
}

TEST(TabStripSlots, OverflowDoubleClickBringsTheEntryToTheLastSlot)
{
    TabStrip s = stripWith(6, 3);
    ASSERT_EQ(s.overflow(), (QStringList{k(3), k(4)}));
    ASSERT_TRUE(s.activateOverflowRow(0));
    EXPECT_EQ(s.selectedKey(), k(3));
    EXPECT_EQ(slotOf(s, 3), 3);
    EXPECT_FALSE(s.overflow().contains(k(3)));
    // The tab that held the last slot went to the list, in creation order.
    EXPECT_EQ(s.overflow(), (QStringList{k(4), k(5)}));
    // The list has only rows 0 and 1, so row 5 must be refused without disturbing the strip.
    EXPECT_FALSE(s.activateOverflowRow(5));
    expectSound(s, "after the double click");
}

TEST(TabStripSlots, ActivatingAListedTabKeepsTheListInCreationOrder)
{
    TabStrip s = stripWith(7, 2);
    ASSERT_EQ(s.overflow(), (QStringList{k(2), k(3), k(4), k(5)}));
    s.activeWithButton(k(4));
    EXPECT_EQ(slotOf(s, 4), 2);
    // Tab 6 goes to the end of the list. Putting it in the place tab 4 left would give 2, 3, 6, 5.
    EXPECT_EQ(s.overflow(), (QStringList{k(2), k(3), k(5), k(6)}));
    expectSound(s, "listed tab activated");
}

TEST(TabStripSlots, AClickOnAFileTabMovesNothing)
{
    TabStrip s = stripWith(5, 3);
    // This is a copy, so it keeps the old slots for comparison after the click.
    const QList<TabStrip::Tab> before = s.tabs();
    s.activeOnButton(k(0));
    EXPECT_EQ(s.selectedKey(), k(0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.tabs().at(i).slot, before.at(i).slot);
    EXPECT_TRUE(s.tabs().at(0).active);
    // Tab 4 loses the selection but stays in slot 3, where activeWithButton() on a low tab would
    // have listed it.
    EXPECT_FALSE(s.tabs().at(4).active);
}

TEST(TabStripSlots, AStripTooNarrowForOneSlotStillShowsTheActiveTab)
{
    // Unsigned arithmetic would make the last slot the "hidden" marker here.
    for (double x : {0.0, 40.0, 109.0}) {
        TabStrip s = stripWith(3, 0);
        s.setIndexButtonX(x);
        s.windowDidResize();
        s.add(k(3));
        s.activeWithButton(k(3));
        EXPECT_EQ(slotOf(s, 3), 0) << x;
        EXPECT_EQ(s.overflow().size(), 3) << x;
        expectSound(s, "narrow");
    }
}

TEST(TabStripLayout, GrowingPutsListedTabsBackAndShrinkingListsThem)
{
    TabStrip s = stripWith(6, 2);
    // Selecting a low tab first empties the last slot, so four tabs are waiting in the list when
    // the strip grows.
    s.activeWithButton(k(1));
    ASSERT_EQ(s.overflow(), (QStringList{k(2), k(3), k(4), k(5)}));

    // A resize takes two calls: the button's new x, then windowDidResize(), whose result tells
    // whether the tabs were laid out again.
    s.setIndexButtonX(xFor(7));
    EXPECT_TRUE(s.windowDidResize());
    EXPECT_FALSE(s.windowDidResize()) << "the same width lays out nothing";
    EXPECT_TRUE(s.overflow().isEmpty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(slotOf(s, i), i);
    expectSound(s, "grown");

    s.activeWithButton(k(5));
    s.setIndexButtonX(xFor(2));
    EXPECT_TRUE(s.windowDidResize());
    // The selected tab stays in front, in the last slot.
    EXPECT_EQ(slotOf(s, 5), 2);
    // Here the list is not in creation order: tabs 3 and 4 lie beyond the new last slot, and tab 2
    // follows because it gives up slot 2 to the selected tab 5.
    EXPECT_EQ(s.overflow(), (QStringList{k(3), k(4), k(2)}));
    expectSound(s, "shrunk");
}

TEST(TabStripClosing, TheTabThatTookTheClosedPlaceIsNext)
{
    TabStrip s = stripWith(5, 3);
    s.activeWithButton(k(2));
    ASSERT_EQ(s.overflow(), (QStringList{k(3), k(4)}));

    // remove() only names the tab to select next; the caller passes that key to
    // activeButtonWhenDelete() to complete the close.
    const auto next = s.remove(k(2));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, k(3));
    s.activeButtonWhenDelete(*next);
    EXPECT_EQ(s.selectedKey(), k(3));
    EXPECT_EQ(s.tab(k(3))->index, 2);
    EXPECT_EQ(slotOf(s, 3), 2) << "below the last slot again: back on the strip";
    expectSound(s, "closed the selected");

    // Closing another tab keeps the selection.
    const auto kept = s.remove(k(0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, k(3));
    s.activeButtonWhenDelete(*kept);
    expectSound(s, "closed another");

    // The joined list is a separate copy, so closing tabs does not disturb the loop. A key may
    // occur in it twice, hence the contains() check.
    for (const QString& key : s.overflow() + QStringList{k(1), k(3), k(4)}) {
        if (!s.contains(key))
            continue;
        if (const auto n = s.remove(key))
            s.activeButtonWhenDelete(*n);
        expectSound(s, "closing all");
    }
    EXPECT_FALSE(s.stripVisible());
    EXPECT_TRUE(s.overflow().isEmpty());
    EXPECT_TRUE(s.selectedKey().isEmpty());
}

TEST(TabStripClosing, RenameKeepsThePlace)
{
    TabStrip s = stripWith(5, 2);
    const QString fresh = QStringLiteral("/docs/saved.hrf");
    // Tab 3 is hidden at this point, so its entry in the overflow list has to change along with
    // the tab's key.
    s.rename(k(3), fresh);
    EXPECT_TRUE(s.overflow().contains(fresh));
    EXPECT_FALSE(s.contains(k(3)));
    s.rename(k(4), fresh);
    EXPECT_TRUE(s.contains(k(4))) << "a key already open is not taken twice";
    expectSound(s, "renamed");
}

TEST(TabStripLayout, RandomWalkKeepsEverySlotSound)
{
    // The fixed seed gives the same generator output on each run, so a reported round and step can
    // be reached again with the same standard library.
    std::mt19937 random(18);
    for (int round = 0; round < 40; ++round) {
        TabStrip s;
        s.setIndexButtonX(xFor(3));
        s.awake();
        int created = 0;
        for (int step = 0; step < 200; ++step) {
            // Two of the seven values add a tab and one removes one, so the strip tends to outgrow
            // its slots.
            const int op = std::uniform_int_distribution<int>(0, 6)(random);
            const auto pick = [&]() -> QString {
                if (s.tabs().isEmpty())
                    return {};
                return s.tabs().at(std::uniform_int_distribution<int>(0, int(s.count()) - 1)(random)).key;
            };
            std::string what;
            // An empty strip forces an add, so the branches below always have a tab to pick.
            if (op <= 1 || s.tabs().isEmpty()) {
                s.add(k(created));
                // The counter only goes up, so the key of a closed tab is not used again within a
                // round.
                s.activeWithButton(k(created++));
                what = "add";
            } else if (op == 2) {
                s.activeWithButton(pick());
                what = "activeWithButton";
            } else if (op == 3) {
                // Only a tab on the strip can be clicked.
                QStringList shown;
                for (const TabStrip::Tab& t : s.tabs()) {
                    if (t.slot != TabStrip::kHidden)
                        shown.append(t.key);
                }
                // The list of shown tabs cannot be empty, because the check after the previous
                // step found the selected tab in a slot.
                s.activeOnButton(shown.at(std::uniform_int_distribution<int>(0, int(shown.size()) - 1)(random)));
                what = "activeOnButton";
            } else if (op == 4) {
                if (const auto next = s.remove(pick()))
                    s.activeButtonWhenDelete(*next);
                what = "remove";
            } else if (op == 5) {
                // Widths from 0 to just under 900 give last slots from 0 to 7, including strips
                // too narrow for one slot.
                s.setIndexButtonX(std::uniform_real_distribution<double>(0, 900)(random));
                s.windowDidResize();
                what = "resize";
            } else {
                // The row may lie past the end of the list; the result is ignored because a
                // refusal must leave the strip sound too.
                s.activateOverflowRow(std::uniform_int_distribution<int>(0, 3)(random));
                what = "overflow";
            }
            expectSound(s, "round " + std::to_string(round) + " step " + std::to_string(step) + " " + what);
            // Stopping at the first failure keeps the step that broke the strip from being buried
            // under later reports.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
