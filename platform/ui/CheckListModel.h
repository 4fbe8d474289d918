#pragma once
// A list of names, each with a tick that moves with its name: volume lists, holder
// lists, folder sets. Optionally a click on the tick column's header ticks every row
// when at least one is unticked and unticks all otherwise.
#include "platform/ui/ListTableModel.h"

#include <QStringList>

namespace platform::ui {

struct CheckItem {
    QString name;
    bool ticked = false;
};

class CheckListModel : public ListTableModel<CheckItem> {
public:
    enum class Layout {
        NameWithCheckBox,   // one column: a check box titled with the name
        TickColumnThenName, // column 0 the tick, column 1 the name
    };
    explicit CheckListModel(Layout layout = Layout::TickColumnThenName, const QString& tickTitle = {},
                            const QString& nameTitle = {}, QObject* parent = nullptr);

    // After a tick changed, whoever changed it (view, header toggle or code).
    std::function<void(int row, bool ticked)> onTickChanged;

    // Replaces the list in one reset; nothing is reported.
    void setNames(const QStringList& names, bool ticked = false);
    QStringList names() const;
    QStringList tickedNames() const;
    QList<int> tickedRows() const;
    bool isTicked(int row) const;
    // Reports only a real change.
    void setTicked(int row, bool ticked);
    void setAllTicked(bool ticked);

    void setHeaderToggle(bool enabled) { m_headerToggle = enabled; }
    bool hasHeaderToggle() const { return m_headerToggle; }
    int tickColumn() const { return 0; }
    // A click on header `section`: toggles every tick when the toggle is on and the
    // section is the tick column; answers whether it did.
    bool headerClicked(int section);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_headerToggle = false;
};

} // namespace platform::ui
