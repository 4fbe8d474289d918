#pragma once
// What the investigation-result form's widget tests share beside the forms' fakes
// (FormsTestSupport.h): waiting for a result to be read or for signals, the alerts
// titled "Scrutor", and a larger result.
#include "FormsTestSupport.h"
#include "console/windows/PXRSTFormViewController.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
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
    if (!spy.wait(testtime::guardMs(60000))) {
        ADD_FAILURE() << "the result was never read";
        return false;
    }
    return spy.at(0).at(0).toBool();
}

// Types `value` into the control named `name` (a line edit or an editable combo box)
// and ends the edit with Return.
inline void typeInto(QWidget* form, const char* name, const QString& value)
{
    QLineEdit* edit = platform::ui::findChildNamed<QLineEdit>(form, QLatin1String(name));
    if (!edit)
        if (auto* box = platform::ui::findChildNamed<QComboBox>(form, QLatin1String(name)))
            edit = box->lineEdit();
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    formstest::typeText(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Fills in, as a person types them, the base information the save check asks for (the
// PC count and the memo left empty).
inline void fillBaseInformation(QWidget* form)
{
    QAbstractButton* reported = platform::ui::findChildNamed<QAbstractButton>(form, QStringLiteral("reguForm1"));
    ASSERT_NE(reported, nullptr);
    reported->click();
    typeInto(form, "localeComboBax", QStringLiteral("경기"));
    typeInto(form, "scrutorField", QStringLiteral("홍단속"));
    typeInto(form, "leadAgencyComboBox", QStringLiteral("문체부(특사경)"));
    typeInto(form, "sectorComboBox", QStringLiteral("디자인"));
    typeInto(form, "classfiedComboBox", QStringLiteral("중소기업"));
    typeInto(form, "employeeCountField", QStringLiteral("25"));
    typeInto(form, "companyNameField", QStringLiteral("가나다 디자인"));
    typeInto(form, "checkUserNameField", QStringLiteral("이확인"));
    typeInto(form, "checkMemberField", QStringLiteral("경영지원팀"));
    typeInto(form, "checkTitleField", QStringLiteral("팀장"));
    typeInto(form, "phoneNumberField", QStringLiteral("031-555-0101"));
    typeInto(form, "addressField", QStringLiteral("경기도 성남시"));
    typeInto(form, "emailField", QStringLiteral("it@ganada.kr"));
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
