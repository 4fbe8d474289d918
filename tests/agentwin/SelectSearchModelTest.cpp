// The copyright-holder picker's lists: presets and their order, the checklist's
// companies, the filter, moving rows both ways and the tick-column header.
#include "agent/windows/PXSelectSearchModel.h"
#include "support/SectionFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Side = PXSelectSearchModel::Side;

// Reduces rows to their names in list order and drops the ticks, so a whole side can be compared
// with one QStringList and a wrong order fails as surely as a wrong name.
QStringList names(const QList<PXSelectSearchModel::Row>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.name;
    return out;
}

// A main-checklist row whose DISP_COMPANY is `company`.
QString row(int id, const QString& company)
{
    // Seventeen tab-separated columns with the company in the seventh. The first arg() fills %1
    // with the id and the second fills %2.
    return QStringLiteral("%1\tC\tP\t1.0\tp\tp.app\t%2\tP\t0\t1\t-\t-\t-\t-\t-\t-\tL").arg(id).arg(company);
}

// Gives -1 when the name is not shown. Tests look a row up by name just before ticking it, because
// setTick takes a position and positions shift with each move or filter.
qsizetype indexOf(const PXSelectSearchModel& m, Side side, const QString& name)
{
    return names(m.rows(side)).indexOf(name);
}

} // namespace

TEST(SelectSearchModel, WithoutAChecklistOffersTheTenPresetsInOrder)
{
    QTemporaryDir dir;
    PXSelectSearchModel m;
    // Nothing creates this file, so the path is that of a missing checklist, and load() must fall
    // back on the presets alone.
    m.load(PXSelectSearchModel::checklistCompanies(dir.path() + QStringLiteral("/macchecklist.dat")));
    EXPECT_EQ(names(m.rows(Side::Available)),
              (QStringList{"Adobe Systems Inc.", "(주)한글과컴퓨터", "Autodesk Inc.", "Dassault Systemes.", "ESTsoft Corp.",
                           "PTC Inc.", "Microsoft Corporation", "Siemens PLM Software Inc.", "Namosoft, Inc.",
                           "The MathWorks, Inc."}));
    EXPECT_EQ(m.unfiltered(), names(m.rows(Side::Available)));
    EXPECT_TRUE(m.rows(Side::Chosen).isEmpty());
}

TEST(SelectSearchModel, ChecklistCompaniesFollowThePresetsCaseInsensitively)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/macchecklist.dat");
    // The rows cover the edge cases: a company called "null", an empty one, a repeat, one that
    // equals a preset, and two whose order depends on letter case.
    const QStringList rows{row(1, QStringLiteral("Beta")), row(2, QStringLiteral("null")), row(3, QString()),
                           row(4, QStringLiteral("acme")), row(5, QStringLiteral("PTC Inc.")),
                           row(6, QStringLiteral("Beta")), row(7, QStringLiteral("가나소프트"))};
    // The text gets CRLF line ends first and is scrambled second, the stored form that
    // checklistCompanies has to undo.
    ASSERT_TRUE(fixture::writeFile(
        file, fixture::scrambleText(fixture::withCrLf(QStringLiteral("#HEADER_START\n20240101\n#HEADER_END\n#CHECKLIST_START\n")
                                                      + rows.join(QLatin1Char('\n'))
                                                      + QStringLiteral("\n#CHECKLIST_END\n")))));
    const QStringList companies = PXSelectSearchModel::checklistCompanies(file);
    // The reader drops "null" and the empty company but keeps file order and repeats: seven rows
    // give five names. Sorting and removing duplicates is left to load().
    EXPECT_EQ(companies, (QStringList{"Beta", "acme", "PTC Inc.", "Beta", "가나소프트"}));
    PXSelectSearchModel m;
    m.load(companies);
    const QStringList shown = names(m.rows(Side::Available));
    EXPECT_EQ(shown.mid(0, 10), PXSelectSearchModel::presetHolders());
    // Five names become three: the second Beta and the preset PTC Inc. go. The rest is sorted
    // without regard to case, so acme comes before Beta, where plain code order would put the
    // capital B first.
    EXPECT_EQ(shown.mid(10), (QStringList{"acme", "Beta", "가나소프트"}));
}

TEST(SelectSearchModel, FilterKeepsNamesContainingTheTextInAnyCase)
{
    PXSelectSearchModel m;
    m.load({QStringLiteral("SoftBank"), QStringLiteral("Other")});
    m.setTick(Side::Available, 0, true);
    m.copyrightSearch(QStringLiteral("soft"));
    // The match may sit anywhere in the name, as in Microsoft. Adobe and Other drop out, and the
    // survivors keep their order, presets before SoftBank.
    EXPECT_EQ(names(m.rows(Side::Available)),
              (QStringList{"ESTsoft Corp.", "Microsoft Corporation", "Siemens PLM Software Inc.", "Namosoft, Inc.", "SoftBank"}));
    for (const auto& r : m.rows(Side::Available))
        EXPECT_FALSE(r.tick);
    // An empty text lifts the filter: ten presets plus two loaded names make 12.
    m.copyrightSearch(QString());
    EXPECT_EQ(names(m.rows(Side::Available)), m.unfiltered());
    EXPECT_EQ(m.unfiltered().size(), 12);
}

TEST(SelectSearchModel, MovedPresetReturnsToItsPlace)
{
    PXSelectSearchModel m;
    m.load({QStringLiteral("acme")});
    m.setTick(Side::Available, indexOf(m, Side::Available, QStringLiteral("PTC Inc.")), true);
    m.setTick(Side::Available, indexOf(m, Side::Available, QStringLiteral("acme")), true);
    m.addCompany();
    // The moved names arrive in the order of the available list, where presets come first.
    EXPECT_EQ(m.chosenNames(), (QStringList{"PTC Inc.", "acme"}));
    // A move clears the ticks. If they stayed, the next removeCompany() would take both rows back
    // instead of the one ticked below.
    for (const auto& r : m.rows(Side::Chosen))
        EXPECT_FALSE(r.tick);
    EXPECT_EQ(indexOf(m, Side::Available, QStringLiteral("PTC Inc.")), -1);
    // The name must leave the unfiltered list too, or clearing a filter would offer a holder that
    // is already chosen.
    EXPECT_FALSE(m.unfiltered().contains(QStringLiteral("PTC Inc.")));

    m.setTick(Side::Chosen, 0, true);
    m.removeCompany();
    EXPECT_EQ(m.chosenNames(), QStringList{"acme"});
    // A returning preset goes back to its preset position, not to the end of the list.
    EXPECT_EQ(indexOf(m, Side::Available, QStringLiteral("PTC Inc.")), 5); // sixth again
    EXPECT_EQ(m.unfiltered().indexOf(QStringLiteral("PTC Inc.")), 5);
    EXPECT_EQ(names(m.rows(Side::Available)), PXSelectSearchModel::presetHolders());
}

TEST(SelectSearchModel, RemovingUnderAFilterShowsEveryFreePresetAgain)
{
    PXSelectSearchModel m;
    m.load({QStringLiteral("zeta")});
    m.setTick(Side::Available, indexOf(m, Side::Available, QStringLiteral("zeta")), true);
    m.addCompany();
    m.copyrightSearch(QStringLiteral("math"));
    ASSERT_EQ(names(m.rows(Side::Available)), QStringList{"The MathWorks, Inc."});
    m.setTick(Side::Chosen, 0, true);
    // Removing drops the filter as well: "math" showed one row, and now all ten presets are back
    // with zeta after them.
    m.removeCompany();
    QStringList expected = PXSelectSearchModel::presetHolders();
    expected << QStringLiteral("zeta");
    EXPECT_EQ(names(m.rows(Side::Available)), expected);
    EXPECT_TRUE(m.chosenNames().isEmpty());
}

TEST(SelectSearchModel, HeaderClickTicksAllThenUnticksAll)
{
    PXSelectSearchModel m;
    m.load({});
    // One row is ticked beforehand, so the first header click meets a mixed column. It must tick
    // the rest, not invert each row; only a fully ticked column is cleared.
    m.setTick(Side::Available, 2, true);
    m.toggleAll(Side::Available);
    for (const auto& r : m.rows(Side::Available))
        EXPECT_TRUE(r.tick);
    m.toggleAll(Side::Available);
    for (const auto& r : m.rows(Side::Available))
        EXPECT_FALSE(r.tick);
}
