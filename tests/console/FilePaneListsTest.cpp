// The file pane's lists and context-menu rules: extensions in any case, the numeric
// order of names, the rows a command acts on and how each item is set.
#include "console/FilePaneLists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using filepane::List;
using filepane::MenuItem;

// Cuts the folder off each path and keeps the order, so the expected lists can be written as bare
// names.
QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out.append(QFileInfo(p).fileName());
    return out;
}

TEST(FilePaneLists, ListsByExtensionInAnyCaseInNumericOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names mix the spelling of the extension, plain and padded numbers, a hidden file and two
    // other extensions.
    for (const char* name : {"pc10.hrf", "pc2.hrf", "X.HRF", "notes.txt", "pc1.Hrf", "merged.tls", ".hidden.hrf",
                             "b.hrf", "B.hrf", "pc02.hrf"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name ends in the extension is listed like a file.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.hrf")));
    const QStringList hrf = filepane::listFolder(dir.path(), QStringLiteral("hrf"));
    // Upper case sorts before lower case, so X.HRF comes before b.hrf. Digits compare as numbers:
    // 1, 2, 10 instead of 1, 10, 2. With equal numbers, the padded pc02 precedes pc2.
    EXPECT_EQ(names(hrf), (QStringList{QStringLiteral(".hidden.hrf"), QStringLiteral("B.hrf"), QStringLiteral("X.HRF"),
                                       QStringLiteral("b.hrf"), QStringLiteral("folder.hrf"), QStringLiteral("pc1.Hrf"),
                                       QStringLiteral("pc02.hrf"), QStringLiteral("pc2.hrf"), QStringLiteral("pc10.hrf")}));
    for (const QString& p : hrf)
        EXPECT_EQ(QFileInfo(p).path(), dir.path()) << p.toStdString();
    EXPECT_EQ(names(filepane::listFolder(dir.path(), QStringLiteral("tls"))), QStringList{QStringLiteral("merged.tls")});
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(filepane::listFolder(dir.filePath(QStringLiteral("missing")), QStringLiteral("hrf")).isEmpty());
}

TEST(FilePaneLists, TheClickedRowOrTheSelectionItBelongsTo)
{
    // Row 3 is outside the selection {1, 5}, so the command acts on row 3 alone.
    EXPECT_EQ(filepane::rowsToActOn(3, {1, 5}), QList<int>{3});
    // Row 5 belongs to the selection, so all of it is used, in ascending order whatever the order
    // of selecting.
    EXPECT_EQ(filepane::rowsToActOn(5, {5, 1}), (QList<int>{1, 5}));
    EXPECT_EQ(filepane::rowsToActOn(0, {}), QList<int>{0});
    // Row -1 means that no row was clicked: even an existing selection is then left alone.
    EXPECT_TRUE(filepane::rowsToActOn(-1, {1, 2}).isEmpty());
    EXPECT_EQ(filepane::rightClickedList(0), List::HRF);
    EXPECT_EQ(filepane::rightClickedList(-1), List::RST);
}

TEST(FilePaneLists, MenuItemsFollowTheListTheSelectionAndTheMerge)
{
    // Each case gives list, item, number of selected rows and whether a merge runs, then the two
    // expected answers. They are separate: Merge in the per-PC list with nothing selected is
    // enabled but has no target.
    const struct {
        List list;
        MenuItem item;
        int selected;
        bool merging;
        bool enabled;
        bool targeted;
    } cases[] = {
        // The per-PC list: every item enabled, a target only with a selection.
        {List::HRF, MenuItem::Open, 2, false, true, true},
        {List::HRF, MenuItem::Merge, 0, false, true, false},
        {List::HRF, MenuItem::Merge, 1, true, true, true},
        {List::HRF, MenuItem::Reload, 0, true, true, false},
        // The result list: no merge while none runs; reload always then.
        {List::RST, MenuItem::Merge, 3, false, false, false},
        {List::RST, MenuItem::Reload, 0, false, true, true},
        {List::RST, MenuItem::Open, 0, false, false, false},
        {List::RST, MenuItem::Remove, 1, false, true, true},
        // While a merge runs merge and reload follow the selection like the rest.
        {List::RST, MenuItem::Merge, 1, true, true, true},
        {List::RST, MenuItem::Reload, 0, true, false, false},
        {List::RST, MenuItem::ShowInFinder, 0, true, false, false},
    };
    for (const auto& c : cases) {
        const auto state = filepane::menuItemState(c.list, c.item, c.selected, c.merging);
        // The message prints the four inputs, which identify the failing row of the table.
        EXPECT_EQ(state.enabled, c.enabled) << int(c.list) << '/' << int(c.item) << '/' << c.selected << '/' << c.merging;
        EXPECT_EQ(state.targeted, c.targeted) << int(c.list) << '/' << int(c.item) << '/' << c.selected << '/' << c.merging;
    }
}

} // namespace
