#pragma once
// The content of the agent's main window: the option buttons, the start button with
// its back view, the file-menu button and its pop-up menu, and the places for the
// progress display and the result table. No logic: the application delegate wires
// every control and mirrors OptionButtonsModel into the buttons.
#include "agent/windows/OptionButtonsModel.h"
#include "agent/windows/PXCheckButton.h"

#include <QWidget>

#include <array>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

class PXMainView : public QWidget {
    Q_OBJECT
public:
    explicit PXMainView(QWidget* parent = nullptr);

    PXCheckButton* detailSearch;
    PXCheckButton* fontSearch;
    PXCheckButton* onlyFontSearch;
    PXCheckButton* selecteSearch;
    PXCheckButton* fontInFile;
    QPushButton* startBtn;
    QFrame* startBtnBackImage;
    QLabel* scrutorBgImage;
    QLabel* scrutorKivoBgImage;
    QLabel* webScrutorBgImage;
    QPushButton* fileMenuButton;

    QMenu* fileMenu;
    QAction* fileOpenItem;
    QAction* ledgerpullItem;
    QAction* userCheckListItem;
    QAction* fileSearchItem;
    QAction* testWindowsItem;
    QAction* agentInfoItem;
    QAction* serverSettingClearMenuItem;
    QAction* windowMiniItem;
    QAction* windowCloseItem;

    // Where the progress display and the result table go.
    QVBoxLayout* progressArea;
    QVBoxLayout* resultArea;

    PXCheckButton* button(OptionButtonsModel::Button b) const;
    // Shows the model's ticks, enabled flags and colours.
    void showOptions(const OptionButtonsModel& model);
};
