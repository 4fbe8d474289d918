#pragma once
// A dialog service for benchmarks that drive real windows: every alert and sheet is
// answered at once with its first button, panels are cancelled, modal windows end.
#include "platform/ui/DialogService.h"

namespace benchgui {

class QuietDialogs : public platform::ui::DialogService {
public:
    int runAlert(const platform::ui::Alert&, QWidget*) override { return platform::ui::kAlertFirstButtonReturn; }
    void beginSheet(const platform::ui::Alert&, QWidget*, std::function<void(int)> completion) override
    {
        completion(platform::ui::kAlertFirstButtonReturn);
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return {}; }
    int runModalWindow(QWidget*, int closeAnswer) override { return closeAnswer; }
    void stopModal(QWidget*, int) override {}
};

} // namespace benchgui
