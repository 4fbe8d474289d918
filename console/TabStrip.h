#pragma once
// Where the document tabs' buttons sit on the tab strip: fixed slots 110 points apart
// from 0 to the last slot L, an overflow list for the tabs that do not fit, and which
// tab is active and selected. The document tabs window mirrors this after every change.
//
// Slots are signed: -1 means "not on the strip" (the button is hidden), and L never
// goes below 0, so a strip too narrow for one slot never collides with that marker.
// Every button that is hidden has slot -1, every button with a slot is shown.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TabStrip {
public:
    static constexpr qint64 kSlotWidth = 110;
    static constexpr qint64 kHidden = -1;

    struct Tab {
        QString key;          // path, or a new document's name
        qint64 index = 0;     // creation order among the open tabs (0-based, no gaps)
        qint64 slot = kHidden;
        bool active = false;
    };

    // L for an overflow button at x: x / 110 - 1, truncated toward zero, at least 0.
    static qint64 lastSlotFor(double indexButtonX);

    // The overflow button's x origin, which sets L. Does not lay out (windowDidResize does).
    void setIndexButtonX(double x);
    double indexButtonX() const { return m_indexButtonX; }
    qint64 lastSlot() const { return lastSlotFor(m_indexButtonX); }
    // L at the last layout.
    qint64 tempLastViewIndex() const { return m_tempLastViewIndex; }
    // The first layout: remembers the current L.
    void awake() { m_tempLastViewIndex = lastSlot(); }

    // A new tab: its slot is L when the overflow button lies left of (n + 1) x 110, else
    // n (n tabs before it). Activate it next (activeWithButton).
    void add(const QString& key);
    // Makes `key` the active, selected tab, moving tabs to and from the overflow list.
    void activeWithButton(const QString& key);
    // A click on a tab opened from a file: active and selected, nothing moves.
    void activeOnButton(const QString& key);
    // The tab that follows a closed one: active; put in the last slot when it had none.
    void activeButtonWhenDelete(const QString& key);
    // Lays the strip out again for the current L; false when L had not changed.
    bool windowDidResize();
    // Removes the tab; answers the key of the tab to activate next (none when no tab
    // is left), which has already left the overflow list. Activate it with
    // activeButtonWhenDelete.
    std::optional<QString> remove(const QString& key);
    // The tab of `from` now stands for `to` (a new document saved to a file); its place
    // is kept.
    void rename(const QString& from, const QString& to);
    // A double click on overflow row `row`: that tab goes to the last slot and is
    // activated. False for a row outside the list.
    bool activateOverflowRow(int row);

    // ---- state ----------------------------------------------------------------------
    const QList<Tab>& tabs() const { return m_tabs; }
    const Tab* tab(const QString& key) const;
    bool contains(const QString& key) const { return tab(key) != nullptr; }
    qsizetype count() const { return m_tabs.size(); }
    const QStringList& overflow() const { return m_overflow; }
    // The key of the selected tab item; empty when none.
    QString selectedKey() const { return m_selected; }
    // The overflow button is shown while the overflow list holds anything.
    bool indexButtonVisible() const { return !m_overflow.isEmpty(); }
    // The strip is shown while any tab is open.
    bool stripVisible() const { return !m_tabs.isEmpty(); }

private:
    Tab* find(const QString& key);
    void hideInto(Tab& t, bool ordered);
    void activate(Tab& b);

    QList<Tab> m_tabs; // in index order
    QStringList m_overflow;
    QString m_selected;
    double m_indexButtonX = 0;
    qint64 m_tempLastViewIndex = 0;
};
