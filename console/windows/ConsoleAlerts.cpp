/*
 * Builds the console's alerts from a text, buttons and a style, and lists file names under a text.
 * The two save alerts pass fixed sentences to alert(), so title and default style are set in one
 * place.
 */
#include "console/windows/ConsoleAlerts.h"

#include "platform/NativeName.h"

#include <QFileInfo>

namespace consolealerts {

platform::ui::Alert alert(const QString& text, const QStringList& buttons, platform::ui::AlertStyle style)
{
    platform::ui::Alert a;
    a.message = QStringLiteral("Scrutor");
    a.informativeText = text;
    a.buttons = buttons;
    a.style = style;
    return a;
}

QString withFiles(const QString& text, const QStringList& paths)
{
    // With 23 paths, twenty names are listed and the last line counts the other 3.
    constexpr qsizetype kShown = 20;
    QString out = text;
    for (qsizetype i = 0; i < paths.size() && i < kShown; ++i)
        out += QLatin1Char('\n') + platform::displayNativeName(QFileInfo(paths.at(i)).fileName());
    if (paths.size() > kShown)
        out += QStringLiteral("\n외 %1개").arg(paths.size() - kShown);
    return out;
}

platform::ui::Alert saveFailed(const QString& path)
{
    return alert(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + path);
}

platform::ui::Alert heldByAnotherTab(const QString& path)
{
    return alert(QStringLiteral("다른 탭에 열려 있는 파일에는 저장할 수 없습니다.\n") + path);
}

} // namespace consolealerts
