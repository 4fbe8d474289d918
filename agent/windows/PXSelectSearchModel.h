#pragma once
// The lists of the copyright-holder picker without widgets: the holders available
// (shown through the filter, and all of them), the holders chosen, each row's tick,
// and the rules that move, filter and order them.
#include <QList>
#include <QString>
#include <QStringList>

class PXSelectSearchModel {
public:
    struct Row {
        QString name;
        bool tick = false;
        bool operator==(const Row&) const = default;
    };
    enum class Side { Available, Chosen };

    // The holders always offered, in their fixed order.
    static const QStringList& presetHolders();
    // Presets first in their fixed order, then the other names by their lower-case forms.
    static void sortByOrderRule(QList<Row>& rows);
    static void sortByOrderRule(QStringList& names);
    // The non-empty DISP_COMPANY values of the main checklist at `path`, in row order,
    // "null" left out; empty (and logged) when it does not open.
    static QStringList checklistCompanies(const QString& path);

    // The presets and then every new name of `companies`, unticked and in order; the
    // chosen list empty.
    void load(const QStringList& companies);

    const QList<Row>& rows(Side side) const { return side == Side::Available ? m_available : m_chosen; }
    const QStringList& unfiltered() const { return m_unfiltered; }
    QStringList chosenNames() const;

    void setTick(Side side, qsizetype row, bool on);
    // The tick-column header: ticks every row when one is unticked, else unticks all.
    void toggleAll(Side side);
    // Shows the names containing `filter` (any case), all of them for an empty one;
    // every tick of the shown list is cleared.
    void copyrightSearch(const QString& filter);
    // Ticked available rows go to the chosen list, unticked.
    void addCompany();
    // Ticked chosen rows go back, unticked; every preset not chosen is shown again.
    void removeCompany();

private:
    QList<Row> m_available;   // shown, after the filter
    QList<Row> m_chosen;
    QStringList m_unfiltered; // every available holder
};
