#pragma once
// What the investigation-result form's widget tests share beside the forms' fakes
// (FormsTestSupport.h): waiting for a result to be read or for signals, the alerts
// titled "Scrutor", and a larger result.
#include "FormsTestSupport.h"
#include "console/windows/PXRSTFormViewController.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace rstformtest {

// Waits until the form has read its file; answers whether it could.
inline bool waitRead(PXRSTFormViewController& form)
{
    if (!form.isLoading())
        return form.rst() != nullptr;
    QSignalSpy spy(&form, &PXRSTFormViewController::documentLoaded);
    if (!spy.wait(60000)) {
        ADD_FAILURE() << "the result was never read";
        return false;
    }
    return spy.at(0).at(0).toBool();
}

// An alert titled "Scrutor" that says `text`.
inline platform::ui::ExpectedAlert scrutorAlert(const QString& text, int answer = platform::ui::kAlertFirstButtonReturn,
                                                platform::ui::Modality modality = platform::ui::Modality::Application)
{
    platform::ui::ExpectedAlert alert;
    alert.message = QStringLiteral("Scrutor");
    alert.informativeText = text;
    alert.answer = answer;
    alert.modality = modality;
    return alert;
}

// Waits until `spy` has seen `count` signals (some may have come already).
inline bool waitCount(QSignalSpy& spy, int count, int timeoutMs = 30000)
{
    while (spy.size() < count)
        if (!spy.wait(timeoutMs))
            return false;
    return true;
}

// A result of `users` PCs and `programs` programs, each PC holding `perUser` of them,
// as readable section text.
inline QString largerResult(int users, int programs, int perUser)
{
    QString text = QStringLiteral("#HEADER_START\nScrutor2018.7\n#HEADER_END\n#BASEINFO_START\n#BASEINFO_END\n"
                                  "#USERINFO_START\n");
    for (int u = 0; u < users; ++u)
        text += QStringLiteral("%1|부서%2|PC-%1|사용자%1|Intel|macOS|%3|10.0.%2.%1<br>|i7\n").arg(u).arg(u % 7).arg(u % 2);
    text += QStringLiteral("#USERINFO_END\n#SWLIST_START\n");
    QList<int> installs(programs, 0);
    for (int u = 0; u < users; ++u)
        for (int k = 0; k < perUser; ++k)
            ++installs[(u * 7 + k * 13) % programs];
    for (int s = 0; s < programs; ++s)
        text += QStringLiteral("%1|2|%1|회사%2|프로그램 %1|0|%3|-|1|-|-|-|0\n").arg(s).arg(s % 40).arg(installs[s]);
    text += QStringLiteral("#SWLIST_END\n#PCHISTORY_START\n");
    for (int u = 0; u < users; ++u)
        for (int k = 0; k < perUser; ++k)
            text += QStringLiteral("%1|%2|app%2|/Applications/프로그램 %2.app|2024-01-01|-|2024-02-01\n")
                        .arg(u)
                        .arg((u * 7 + k * 13) % programs);
    text += QStringLiteral("#PCHISTORY_END\n");
    return text;
}

} // namespace rstformtest
