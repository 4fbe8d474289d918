#pragma once
// Placeholder of the checklist viewer until it is built: the entry points the
// application delegate and the forms use.
#include <QWidget>

class PXCheckListWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXCheckListWindowController(QWidget* parent = nullptr);
    ~PXCheckListWindowController() override;
    // Shows the viewer, modeless, and brings it to the front.
    void showWindow();
};
