#pragma once
// The console's alerts: the title "Scrutor" as the message, the sentence as the
// informative text, and the file names an alert is about.
#include "platform/ui/DialogService.h"

#include <QStringList>

namespace consolealerts {

// message "Scrutor", `text` below it; no buttons: one "확인".
platform::ui::Alert alert(const QString& text, const QStringList& buttons = {},
                          platform::ui::AlertStyle style = platform::ui::AlertStyle::Warning);
// `text`, then the names of `paths` one a line (the first twenty, then how many more).
QString withFiles(const QString& text, const QStringList& paths);
// "결과 파일을 저장하지 못했습니다." with the path.
platform::ui::Alert saveFailed(const QString& path);
// A save onto a file another tab holds is refused.
platform::ui::Alert heldByAnotherTab(const QString& path);

} // namespace consolealerts
