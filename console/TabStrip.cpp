#include "console/TabStrip.h"

#include <algorithm>
#include <cmath>

qint64 TabStrip::lastSlotFor(double indexButtonX)
{
    const double l = std::trunc(indexButtonX / double(kSlotWidth) - 1.0);
    return l > 0 ? qint64(l) : 0;
}

void TabStrip::setIndexButtonX(double x)
{
    m_indexButtonX = x;
}

const TabStrip::Tab* TabStrip::tab(const QString& key) const
{
    for (const Tab& t : m_tabs) {
        if (t.key == key)
            return &t;
    }
    return nullptr;
}

TabStrip::Tab* TabStrip::find(const QString& key)
{
    return const_cast<Tab*>(std::as_const(*this).tab(key));
}

// Takes `t` off the strip into the overflow list: at the end, or (ordered) before the
// first entry whose tab was created later.
void TabStrip::hideInto(Tab& t, bool ordered)
{
    t.slot = kHidden;
    if (m_overflow.contains(t.key))
        return;
    if (ordered) {
        for (qsizetype i = 0; i < m_overflow.size(); ++i) {
            const Tab* other = tab(m_overflow.at(i));
            if (other && other->index > t.index) {
                m_overflow.insert(i, t.key);
                return;
            }
        }
    }
    m_overflow.append(t.key);
}

void TabStrip::activate(Tab& b)
{
    b.active = true;
    m_selected = b.key;
}

void TabStrip::add(const QString& key)
{
    if (contains(key))
        return;
    const qint64 n = m_tabs.size();
    Tab t;
    t.key = key;
    t.index = n;
    t.slot = m_indexButtonX < double((n + 1) * kSlotWidth) ? lastSlot() : n;
    m_tabs.append(t);
}

void TabStrip::activeWithButton(const QString& key)
{
    Tab* b = find(key);
    if (!b)
        return;
    const qint64 last = lastSlot();
    activate(*b);
    if (m_overflow.contains(key)) {
        b->slot = last;
        for (Tab& other : m_tabs) {
            if (other.key == key)
                continue;
            // A hidden button counts as being at or past the last slot.
            if (other.slot >= last || other.slot == kHidden)
                hideInto(other, true);
            other.active = false;
        }
    } else {
        if (b->slot == kHidden)
            b->slot = last;
        for (Tab& other : m_tabs) {
            if (other.key == key)
                continue;
            other.active = false;
            if (!m_overflow.contains(other.key) && other.index >= last)
                hideInto(other, false);
        }
    }
    m_overflow.removeAll(key);
    // A tab moved to the last slot by a wider strip may still hold the slot a new tab
    // took: the active one is shown, the other goes to the list.
    for (Tab& other : m_tabs) {
        if (other.key != key && other.slot == b->slot) {
            hideInto(other, false);
            break;
        }
    }
}

void TabStrip::activeOnButton(const QString& key)
{
    Tab* b = find(key);
    if (!b)
        return;
    activate(*b);
    for (Tab& other : m_tabs) {
        if (other.key != key)
            other.active = false;
    }
    m_overflow.removeAll(key);
}

void TabStrip::activeButtonWhenDelete(const QString& key)
{
    Tab* b = find(key);
    if (!b)
        return;
    if (b->slot == kHidden) {
        // It was in the overflow list: it takes the last slot, as a double click would.
        if (!m_overflow.contains(key))
            m_overflow.append(key);
        activeWithButton(key);
        return;
    }
    activate(*b);
    m_overflow.removeAll(key);
}

bool TabStrip::windowDidResize()
{
    const qint64 last = lastSlot();
    if (last == m_tempLastViewIndex)
        return false;
    if (last > m_tempLastViewIndex) {
        bool moved = false;
        for (Tab& t : m_tabs) {
            if (t.slot != kHidden && t.slot != t.index) {
                t.slot = last;
                moved = true;
                break;
            }
        }
        const QStringList entries = m_overflow;
        for (const QString& key : entries) {
            Tab* t = find(key);
            if (!t)
                continue;
            if (moved ? t->index < last : t->index <= last) {
                t->slot = t->index;
                m_overflow.removeAll(key);
            }
        }
    } else {
        for (Tab& t : m_tabs) {
            // A tab moved past its index by a wider strip would now lie beyond the last
            // slot: it goes to the list too.
            if (!m_overflow.contains(t.key) && (t.index > last || t.slot > last) && t.key != m_selected)
                hideInto(t, false);
        }
    }
    m_tempLastViewIndex = last;
    if (Tab* s = find(m_selected)) {
        if (s->index >= last)
            s->slot = last;
        else if (s->slot > last)
            s->slot = s->index; // moved past its index by a wider strip: back in its own slot
        if (s->slot != kHidden) {
            for (Tab& other : m_tabs) {
                if (other.key != s->key && other.slot == s->slot) {
                    hideInto(other, false);
                    break;
                }
            }
        }
    }
    return true;
}

std::optional<QString> TabStrip::remove(const QString& key)
{
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const Tab& t) { return t.key == key; });
    if (it == m_tabs.end())
        return std::nullopt;
    const qint64 position = it - m_tabs.begin();
    const bool wasSelected = m_selected == key;
    m_tabs.erase(it);
    m_overflow.removeAll(key);
    const qint64 last = lastSlot();
    for (Tab& t : m_tabs) {
        if (t.index >= position) {
            t.index -= 1;
            if (t.index < last) {
                t.slot = t.index;
                m_overflow.removeAll(t.key);
            }
        }
    }
    if (m_tabs.isEmpty()) {
        m_selected.clear();
        return std::nullopt;
    }
    // The tab view selects the item that took the closed one's place, else the one
    // before it; closing another tab keeps the selection.
    if (wasSelected || !contains(m_selected))
        m_selected = m_tabs.at(std::min<qint64>(position, m_tabs.size() - 1)).key;
    m_overflow.removeAll(m_selected);
    return m_selected;
}

bool TabStrip::activateOverflowRow(int row)
{
    if (row < 0 || row >= m_overflow.size())
        return false;
    const QString key = m_overflow.at(row);
    if (Tab* s = find(m_selected))
        s->active = false;
    if (Tab* b = find(key))
        b->slot = lastSlot();
    activeWithButton(key);
    return true;
}

void TabStrip::rename(const QString& from, const QString& to)
{
    Tab* t = find(from);
    if (!t || from == to || contains(to))
        return;
    t->key = to;
    const qsizetype at = m_overflow.indexOf(from);
    if (at >= 0)
        m_overflow[at] = to;
    if (m_selected == from)
        m_selected = to;
}
