#pragma once
// How the application delegate opens the agent's tool windows. Each runs its window
// application-modal through platform::ui::dialogs() and answers the modal result.
#include <QStringList>

#include <memory>

class QWidget;
class PXInputUserInfoController;

// The copyright-holder picker reports the chosen holders.
class PXSelectSearchWindowControllerDelegate {
public:
    virtual ~PXSelectSearchWindowControllerDelegate() = default;
    virtual void selectSearchConfirm(const QStringList& holders) = 0;
};

// The font-search set-up window hands over its info controller (documents in `files`);
// the delegate owns it from then on.
class PXFontSearchWindowControllerDelegate {
public:
    virtual ~PXFontSearchWindowControllerDelegate() = default;
    virtual void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController> info) = 0;
    virtual void fontSearchWindowClose() = 0;
};

namespace agent {

int runUserCheckListEditor(QWidget* parent);
int runFileSearch(QWidget* parent);
int runAppListTest(QWidget* parent);
int runSelectSearch(QWidget* parent, PXSelectSearchWindowControllerDelegate* delegate);
int runFontSearch(QWidget* parent, PXFontSearchWindowControllerDelegate* delegate);

} // namespace agent
