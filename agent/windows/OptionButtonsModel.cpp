/*
 * Holds the tick, enabled flag and back colour of the option buttons and the start button, and
 * applies the rules that tie them together. Every public change ends in one changed() call,
 * through which the main window repaints itself. "Fonts only" locks the buttons it excludes, and a
 * run locks all six until runEnded().
 */
#include "agent/windows/OptionButtonsModel.h"

OptionButtonsModel::OptionButtonsModel()
{
    m_buttons[Start].back = blue();
}

void OptionButtonsModel::prepare()
{
    for (Button b : {Detail, Font, OnlyFont, Selecte, FontInFile})
        m_buttons[b].back = grey();
    m_buttons[Start].back = blue();
    changed();
}

void OptionButtonsModel::restoreFontOptions(bool searchFont, bool searchOnlyFont)
{
    if (searchFont) {
        m_buttons[Font].state = 1;
        paint(Font);
    }
    // Comes after the Font branch on purpose: with both preferences set, Font is ticked first and
    // toggleOnlyFont() clears it again.
    if (searchOnlyFont) {
        // The same lock a click on "fonts only" sets, so what is shown is what runs.
        m_buttons[OnlyFont].state = 0;
        // The state was set to 0 above, so the toggle gives 1 - 0 = 1. It reports the change
        // itself, hence the early return.
        toggleOnlyFont();
        return;
    }
    changed();
}

void OptionButtonsModel::toggle(Button b)
{
    m_buttons[b].state = 1 - m_buttons[b].state;
    paint(b);
    changed();
}

void OptionButtonsModel::toggleOnlyFont()
{
    State& only = m_buttons[OnlyFont];
    only.state = 1 - only.state;
    if (only.state != 0) {
        m_buttons[Font].state = 0;
        m_buttons[Detail].state = 0;
        for (Button b : {Font, Detail, Selecte}) {
            m_buttons[b].enabled = false;
            m_buttons[b].back = grey();
        }
        only.back = blue();
    } else {
        for (Button b : {Font, Detail, Selecte})
            m_buttons[b].enabled = true;
        only.back = grey();
    }
    changed();
}

void OptionButtonsModel::beginSelecte()
{
    for (Button b : {Detail, Font, OnlyFont}) {
        m_buttons[b].state = 0;
        m_buttons[b].back = grey();
    }
    m_buttons[Selecte].back = blue();
    changed();
}

void OptionButtonsModel::endSelecte()
{
    m_buttons[Selecte].back = grey();
    changed();
}

void OptionButtonsModel::startPressed()
{
    m_buttons[Start].back = grey();
    changed();
}

void OptionButtonsModel::startReturned()
{
    m_buttons[Start].back = blue();
    changed();
}

// Changes the enabled flags alone; ticks and colours stay, so runEnded() can still read the "fonts
// only" tick.
void OptionButtonsModel::runStarted()
{
    // "Fonts in documents" too: it would start a second run.
    for (Button b : {Detail, Font, OnlyFont, Selecte, FontInFile, Start})
        m_buttons[b].enabled = false;
    changed();
}

void OptionButtonsModel::runEnded()
{
    // Detail, Font and Selecte stay disabled here, so the "fonts only" lock outlasts the run.
    if (ticked(OnlyFont)) {
        for (Button b : {OnlyFont, Start, FontInFile})
            m_buttons[b].enabled = true;
    } else {
        for (Button b : {Detail, Font, Selecte, OnlyFont, Start, FontInFile})
            m_buttons[b].enabled = true;
    }
    m_buttons[Selecte].state = 0;
    changed();
}

QMap<QString, QString> OptionButtonsModel::runOptionTexts() const
{
    const auto text = [this](Button b) { return QString::number(m_buttons[b].state); };
    return {{QStringLiteral("detailSearch"), text(Detail)},
            {QStringLiteral("onlyFontSearch"), text(OnlyFont)},
            {QStringLiteral("fontSearch"), text(Font)},
            {QStringLiteral("selecteSearch"), text(Selecte)}};
}
