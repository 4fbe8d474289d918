// The option-button rules of the main window as a state table: after each sequence of
// actions, the tick, enabled flag and colour of every button.
#include "agent/windows/OptionButtonsModel.h"

#include <gtest/gtest.h>

namespace {

using B = OptionButtonsModel;

// One row: "T"/"-" ticked, "e"/"d" enabled, "b"/"g" blue/grey, per button in the order
// detail, font, onlyFont, selecte, fontInFile; then the start button's enabled flag
// and back colour.
QString snapshot(const OptionButtonsModel& m)
{
    QStringList parts;
    for (B::Button b : {B::Detail, B::Font, B::OnlyFont, B::Selecte, B::FontInFile}) {
        parts << QString(m.ticked(b) ? QLatin1Char('T') : QLatin1Char('-'))
                + (m.enabled(b) ? QLatin1Char('e') : QLatin1Char('d'))
                + (m.back(b) == B::blue() ? QLatin1Char('b') : m.back(b) == B::grey() ? QLatin1Char('g') : QLatin1Char('?'));
    }
    parts << QString(m.enabled(B::Start) ? QLatin1Char('e') : QLatin1Char('d'))
            + (m.back(B::Start) == B::blue() ? QLatin1Char('b') : QLatin1Char('g'));
    return parts.join(QLatin1Char(' '));
}

struct Row {
    const char* name;
    std::function<void(OptionButtonsModel&)> actions;
    const char* expected;
};

class OptionButtonsTable : public ::testing::TestWithParam<Row> {};

TEST_P(OptionButtonsTable, StateAfterActions)
{
    OptionButtonsModel m;
    m.prepare();
    GetParam().actions(m);
    EXPECT_EQ(snapshot(m).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OptionButtonsTable,
    ::testing::Values(
        Row{"launch", [](B&) {}, "-eg -eg -eg -eg -eg eb"},
        Row{"detailTicked", [](B& m) { m.toggleDetail(); }, "Teb -eg -eg -eg -eg eb"},
        Row{"detailTwice", [](B& m) { m.toggleDetail(); m.toggleDetail(); }, "-eg -eg -eg -eg -eg eb"},
        Row{"fontTicked", [](B& m) { m.toggleFont(); }, "-eg Teb -eg -eg -eg eb"},
        // Fonts only unticks and locks detail and font, and locks the holder run.
        Row{"onlyFontLocks", [](B& m) { m.toggleDetail(); m.toggleFont(); m.toggleOnlyFont(); },
            "-dg -dg Teb -dg -eg eb"},
        // Unticking it unlocks them, ticks stay off.
        Row{"onlyFontUnlocks", [](B& m) { m.toggleDetail(); m.toggleOnlyFont(); m.toggleOnlyFont(); },
            "-eg -eg -eg -eg -eg eb"},
        // The holder picker unticks the three and paints itself blue while open.
        Row{"selecteOpen", [](B& m) { m.toggleDetail(); m.toggleFont(); m.beginSelecte(); },
            "-eg -eg -eg -eb -eg eb"},
        Row{"selecteClosed", [](B& m) { m.beginSelecte(); m.endSelecte(); }, "-eg -eg -eg -eg -eg eb"},
        Row{"selecteConfirmed", [](B& m) { m.beginSelecte(); m.setSelecteTicked(true); },
            "-eg -eg -eg Teb -eg eb"},
        Row{"startPressed", [](B& m) { m.startPressed(); }, "-eg -eg -eg -eg -eg eg"},
        Row{"startReturned", [](B& m) { m.startPressed(); m.startReturned(); }, "-eg -eg -eg -eg -eg eb"},
        // A run disables every option button, "fonts in documents" included, and start.
        Row{"running", [](B& m) { m.toggleDetail(); m.runStarted(); }, "Tdb -dg -dg -dg -dg db"},
        Row{"runEnded", [](B& m) { m.toggleDetail(); m.runStarted(); m.runEnded(); }, "Teb -eg -eg -eg -eg eb"},
        // With fonts only ticked the run's end leaves detail, font and holder disabled.
        Row{"runEndedOnlyFont", [](B& m) { m.toggleOnlyFont(); m.runStarted(); m.runEnded(); },
            "-dg -dg Teb -dg -eg eb"},
        // The run's end drops a holder tick.
        Row{"runEndedSelecte", [](B& m) { m.setSelecteTicked(true); m.runStarted(); m.runEnded(); },
            "-eg -eg -eg -eg -eg eb"},
        // Restored preferences show what will run.
        Row{"restoreFont", [](B& m) { m.restoreFontOptions(true, false); }, "-eg Teb -eg -eg -eg eb"},
        Row{"restoreOnlyFont", [](B& m) { m.restoreFontOptions(true, true); }, "-dg -dg Teb -dg -eg eb"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(OptionButtonsModel, RunOptionTextsAreZeroOrOne)
{
    OptionButtonsModel m;
    m.toggleDetail();
    m.toggleFont();
    const QMap<QString, QString> texts = m.runOptionTexts();
    EXPECT_EQ(texts.value(QStringLiteral("detailSearch")), QStringLiteral("1"));
    EXPECT_EQ(texts.value(QStringLiteral("fontSearch")), QStringLiteral("1"));
    EXPECT_EQ(texts.value(QStringLiteral("onlyFontSearch")), QStringLiteral("0"));
    EXPECT_EQ(texts.value(QStringLiteral("selecteSearch")), QStringLiteral("0"));
    EXPECT_EQ(texts.size(), 4);
}

TEST(OptionButtonsModel, ColoursAreTheMainWindowColours)
{
    EXPECT_EQ(OptionButtonsModel::blue(), QColor(3, 144, 213));
    EXPECT_EQ(OptionButtonsModel::grey(), QColor(100, 102, 103));
}

} // namespace
