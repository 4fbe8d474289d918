#pragma once
// The state of the main window's option buttons and start button, without widgets:
// tick, enabled and back colour of each, and the rules that change them. The main
// window mirrors it after every change.
#include <QColor>
#include <QMap>
#include <QString>

#include <array>
#include <functional>

class OptionButtonsModel {
public:
    enum Button { Detail, Font, OnlyFont, Selecte, FontInFile, Start, ButtonCount };

    // Ticked option buttons and the start button's back view.
    static QColor blue() { return QColor(3, 144, 213); }
    // Unticked option buttons.
    static QColor grey() { return QColor(100, 102, 103); }

    struct State {
        qint64 state = 0; // the button's own state; 0 off
        bool enabled = true;
        QColor back = grey();
    };

    OptionButtonsModel();

    const State& at(Button b) const { return m_buttons[b]; }
    bool ticked(Button b) const { return m_buttons[b].state != 0; }
    bool enabled(Button b) const { return m_buttons[b].enabled; }
    QColor back(Button b) const { return m_buttons[b].back; }

    // Launch: option buttons grey, start button's back view blue.
    void prepare();
    // Launch: the font preferences; a restored tick is shown as a tick, and "fonts
    // only" restored ticked locks the buttons it excludes, as a click would.
    void restoreFontOptions(bool searchFont, bool searchOnlyFont);

    // Clicks.
    void toggleDetail() { toggle(Detail); }
    void toggleFont() { toggle(Font); }
    void toggleOnlyFont();
    // The copyright-holder picker opens / its modal loop ended.
    void beginSelecte();
    void endSelecte();
    // A holder selection was confirmed, or dropped.
    void setSelecteTicked(bool on) { m_buttons[Selecte].state = on ? 1 : 0; changed(); }

    // The start button pressed / its form closed.
    void startPressed();
    void startReturned();

    // A run started / ended (however it ended).
    void runStarted();
    void runEnded();

    // The run options as the settings store them: "0" or "1" per key.
    QMap<QString, QString> runOptionTexts() const;

    // Called after every change.
    void setOnChanged(std::function<void()> f) { m_onChanged = std::move(f); }

private:
    void toggle(Button b);
    void paint(Button b) { m_buttons[b].back = ticked(b) ? blue() : grey(); }
    void changed()
    {
        if (m_onChanged)
            m_onChanged();
    }

    std::array<State, ButtonCount> m_buttons;
    std::function<void()> m_onChanged;
};
