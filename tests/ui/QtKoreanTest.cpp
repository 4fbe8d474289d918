// Qt's own texts in Korean through the applications' loader, and the update window's
// status line, which must show a long (Korean) error without hiding it.
#include "WidgetTestSupport.h"

#include "platform/ui/QtDialogService.h"
#include "platform/ui/UpdateWindow.h"
#include "support/QtKorean.h"
#include "support/WindowShots.h"
#include "support/TestTime.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QtTest/QTest>

using namespace platform::ui;

namespace {

bool holdsHangul(const QString& text)
{
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    return hangul.match(text).hasMatch();
}

class QtKoreanTest : public uitest::WidgetTest {};

// The open panel's own labels ("Look in:", "File name:") come from Qt's translation.
TEST_F(QtKoreanTest, OpenPanelShowsQtsOwnTextsInKorean)
{
    testsupport::QtKorean korean;
    ASSERT_TRUE(korean.loaded()) << "qtbase_ko.qm is missing: tools/install-deps installs qt6-translations-l10n";

    QtDialogService service;
    OpenPanel panel;
    panel.directory = QDir::homePath();
    panel.fileTypes = {QStringLiteral("hrf")};
    QString lookIn, fileName;
    bool answered = false;
    uitest::whenShown<QFileDialog>([&](QFileDialog* dialog) {
        if (auto* l = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = l->text();
        if (auto* l = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            fileName = l->text();
        windowshots::showAndSave(dialog, "open-panel-korean");
        dialog->reject();
    });
    service.beginOpenPanel(panel, nullptr, [&](const QStringList&) { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, testtime::guardMs(15000));
    EXPECT_TRUE(holdsHangul(lookIn)) << lookIn.toStdString();
    EXPECT_FALSE(lookIn.contains(QStringLiteral("Look in"))) << lookIn.toStdString();
    EXPECT_TRUE(holdsHangul(fileName)) << fileName.toStdString();
}

// A long status wraps to two lines and ends in "…" past them, above the progress bar;
// the whole text stays the window's status and the line's tooltip.
TEST_F(QtKoreanTest, UpdateWindowStatusWrapsAndElidesAboveTheBar)
{
    UpdateWindow w;
    QLabel* line = w.statusTextField();
    const QString shortText = QStringLiteral("체크리스트 DB를 업데이트 중입니다.");
    const QString twoLines = QStringLiteral(
        "Error(6): 호스트 이름이 이 인증서에서 지정한 유효한 호스트 중 아무 것도 일치하지 않음");
    const QString longText = twoLines + QStringLiteral(" ") + twoLines + QStringLiteral(" ") + twoLines;
    struct Case {
        QString text;
        int lines;
        bool elided;
    };
    const Case cases[] = {{shortText, 1, false}, {twoLines, 2, false}, {longText, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.setStatusText(c.text);
        EXPECT_EQ(w.statusText(), c.text);
        const QStringList shown = line->text().split(u'\n');
        EXPECT_EQ(shown.size(), c.lines);
        EXPECT_EQ(shown.last().endsWith(QChar(0x2026)), c.elided);
        EXPECT_EQ(line->toolTip(), c.elided ? c.text : QString());
        if (!c.elided) {
            EXPECT_EQ(shown.join(QString()).remove(u' '), QString(c.text).remove(u' '));
        }
        for (const QString& l : shown)
            EXPECT_LE(line->fontMetrics().horizontalAdvance(l), line->width()) << l.toStdString();
        EXPECT_LE(line->geometry().top() + shown.size() * line->fontMetrics().lineSpacing(), line->geometry().bottom() + 1);
        EXPECT_LE(line->geometry().bottom(), w.downloadProgressBar()->geometry().top());
    }
    w.setStatusText(longText);
    windowshots::showAndSave(&w, "update-window-long-status");
    w.close();
}

} // namespace
