/*
 * Keeps the available and chosen holders as two lists of rows, beside m_unfiltered, the full set
 * of available names that filtering starts from. load fills them first; then ticks are set by row
 * number, and a move takes the ticked rows from one list to the other, unticked and re-sorted. A
 * chosen name leaves m_unfiltered and returns there when it is removed, so the filter does not
 * offer it while it is chosen.
 */
#include "agent/windows/PXSelectSearchModel.h"

#include "data/FileCheckList.h"
#include "platform/Log.h"

#include <algorithm>

const QStringList& PXSelectSearchModel::presetHolders()
{
    static const QStringList kPresets{
        QStringLiteral("Adobe Systems Inc."),    QStringLiteral("(주)한글과컴퓨터"),
        QStringLiteral("Autodesk Inc."),         QStringLiteral("Dassault Systemes."),
        QStringLiteral("ESTsoft Corp."),         QStringLiteral("PTC Inc."),
        QStringLiteral("Microsoft Corporation"), QStringLiteral("Siemens PLM Software Inc."),
        QStringLiteral("Namosoft, Inc."),        QStringLiteral("The MathWorks, Inc."),
    };
    return kPresets;
}

namespace {

bool orderedBefore(const QString& a, const QString& b)
{
    // indexOf gives -1 for a name that is not a preset. Presets at 2 and 6 compare by position, a
    // preset comes before a name outside the list, and two outside names compare by lower case.
    // Equal names answer false both ways, as the sort requires.
    const qsizetype pa = PXSelectSearchModel::presetHolders().indexOf(a);
    const qsizetype pb = PXSelectSearchModel::presetHolders().indexOf(b);
    if (pa >= 0 || pb >= 0)
        return pb < 0 || (pa >= 0 && pa < pb);
    return a.toLower().compare(b.toLower()) < 0;
}

} // namespace

void PXSelectSearchModel::sortByOrderRule(QList<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return orderedBefore(a.name, b.name); });
}

void PXSelectSearchModel::sortByOrderRule(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), orderedBefore);
}

QStringList PXSelectSearchModel::checklistCompanies(const QString& path)
{
    FileCheckList list;
    if (!list.openWithFileName(path, true)) {
        qCInfo(lcAgent).noquote() << QStringLiteral("체크리스트 없음 ");
        return {};
    }
    QStringList out;
    const qint64 count = qint64(list.m_pCheckList.getCount());
    for (qint64 i = 0; i < count; ++i) {
        const QString company = list.m_pCheckList.select(int32_t(i), QStringLiteral("DISP_COMPANY"));
        if (!company.isEmpty() && company != QLatin1String("null"))
            out << company;
    }
    return out;
}

void PXSelectSearchModel::load(const QStringList& companies)
{
    QStringList names = presetHolders();
    for (const QString& c : companies) {
        // For {"Zeta", "", "null", "Zeta", "alpha"} two names are added, giving the ten presets,
        // then alpha, then Zeta after the sort.
        if (!c.isEmpty() && c != QLatin1String("null") && !names.contains(c))
            names << c;
    }
    sortByOrderRule(names);
    m_unfiltered = names;
    m_available.clear();
    for (const QString& n : names)
        m_available.append({n, false});
    m_chosen.clear();
}

QStringList PXSelectSearchModel::chosenNames() const
{
    QStringList out;
    for (const Row& r : m_chosen)
        out << r.name;
    return out;
}

void PXSelectSearchModel::setTick(Side side, qsizetype row, bool on)
{
    QList<Row>& rows = side == Side::Available ? m_available : m_chosen;
    // The row counts in the shown list, not in m_unfiltered; one out of range is ignored.
    if (row >= 0 && row < rows.size())
        rows[row].tick = on;
}

void PXSelectSearchModel::toggleAll(Side side)
{
    QList<Row>& rows = side == Side::Available ? m_available : m_chosen;
    // Ticks on, off, on become all on; on, on become all off.
    const bool anyUnticked = std::any_of(rows.cbegin(), rows.cend(), [](const Row& r) { return !r.tick; });
    for (Row& r : rows)
        r.tick = anyUnticked;
}

void PXSelectSearchModel::copyrightSearch(const QString& filter)
{
    m_available.clear();
    const QString needle = filter.toLower();
    // Starting from m_unfiltered rather than the shown rows lets a shorter filter bring names
    // back.
    for (const QString& n : m_unfiltered) {
        if (needle.isEmpty() || n.toLower().contains(needle))
            m_available.append({n, false});
    }
}

namespace {

// Takes the ticked rows out of `rows`, answering their names in row order.
QStringList takeTicked(QList<PXSelectSearchModel::Row>& rows)
{
    QStringList names;
    QList<PXSelectSearchModel::Row> kept;
    for (const PXSelectSearchModel::Row& r : std::as_const(rows)) {
        if (r.tick)
            names << r.name;
        else
            kept.append(r);
    }
    rows = kept;
    return names;
}

} // namespace

void PXSelectSearchModel::addCompany()
{
    for (const QString& name : takeTicked(m_available)) {
        m_chosen.append({name, false});
        m_unfiltered.removeAll(name);
    }
    sortByOrderRule(m_chosen);
    sortByOrderRule(m_unfiltered);
}

void PXSelectSearchModel::removeCompany()
{
    for (const QString& name : takeTicked(m_chosen)) {
        m_available.append({name, false});
        if (!m_unfiltered.contains(name))
            m_unfiltered.append(name);
    }
    // Read after the ticked rows have left, so a preset just removed does not count as chosen; it
    // is already shown and is not added twice. With a filter showing one other name and nothing
    // chosen, the result is that row and all ten presets, 11 rows.
    const QStringList chosen = chosenNames();
    const auto shown = [this](const QString& name) {
        return std::any_of(m_available.cbegin(), m_available.cend(), [&](const Row& r) { return r.name == name; });
    };
    QList<Row> presets;
    for (const QString& p : presetHolders()) {
        if (!chosen.contains(p) && !shown(p))
            presets.append({p, false});
    }
    m_available = presets + m_available;
    sortByOrderRule(m_available);
    sortByOrderRule(m_unfiltered);
}
