#pragma once
// A form's table that takes checklist entries dragged from the checklist viewer: drops
// land as copies on the model (which decides the rows and asks before adding); a drag
// that starts in this same table is refused.
#include <QTableView>

class ChecklistDropTableView : public QTableView {
    Q_OBJECT
public:
    explicit ChecklistDropTableView(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
