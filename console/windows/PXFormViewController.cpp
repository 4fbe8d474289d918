/*
 * Holds the state a document form shares with its tab: a path, an unsaved flag and a count of
 * changes. Changes to the flag go to the delegate when one is set. A save reads the count before
 * it writes and hands it back through setSavedAt, which clears the flag only if nothing changed
 * meanwhile. The sheets opened here sit on the form's window, and the base versions of the save
 * and copy hooks do nothing.
 */
#include "console/windows/PXFormViewController.h"

#include "console/windows/PXConsoleApplication.h"
#include "platform/NativeName.h"
#include "platform/ui/DialogService.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

PXFormViewController::PXFormViewController(QWidget* parent) : QWidget(parent) {}

PXFormViewController::~PXFormViewController() = default;

void PXFormViewController::setNeedSave(bool needSave)
{
    // Every true raises the count, even when the flag was already set, because setSavedAt compares
    // counts and not flags.
    if (needSave)
        ++m_changeCount;
    m_needSave = needSave;
    if (m_delegate)
        m_delegate->formViewController_needSave(this, needSave);
}

void PXFormViewController::setSavedAt(quint64 count)
{
    // If a save began at count 4 and an edit raised it to 5 during the write, setSavedAt(4) finds
    // no match and the document stays unsaved.
    if (count == m_changeCount)
        m_needSave = false;
    // Otherwise the flag stays as the change left it; the delegate hears it all the same,
    // so the tab and the save command show what is true now.
    if (m_delegate)
        m_delegate->formViewController_needSave(this, m_needSave);
}

bool PXFormViewController::saveCurrentFileWithFilePath(const QString& path)
{
    (void)path;
    return false;
}

bool PXFormViewController::canSave() const
{
    const PXConsoleApplication* app = consoleApplication();
    return m_needSave && !(app && app->isMerging());
}

QString PXFormViewController::filePath() const
{
    std::lock_guard lock(m_pathMutex);
    return m_filePath;
}

void PXFormViewController::setFilePath(const QString& path)
{
    std::lock_guard lock(m_pathMutex);
    m_filePath = path;
}

void PXFormViewController::beginCopySheet(const ChecklistRecords& entries)
{
    platform::ui::Alert alert;
    alert.message = QStringLiteral("복사하시겠습니까?");
    alert.buttons = {QStringLiteral("예"), QStringLiteral("아니오")};
    QPointer<PXFormViewController> self(this);
    // The QPointer covers a form deleted before the sheet ends, and the entries are captured by
    // value because the caller's list need not live that long.
    platform::ui::dialogs().beginSheet(alert, window(), [self, entries](int returnCode) {
        if (self)
            self->checklistCopyDidEnd(returnCode, entries);
    });
}

void PXFormViewController::checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries)
{
    (void)returnCode;
    (void)entries;
}

QPushButton* PXFormViewController::makeButton(QWidget* parent, const char* objectName, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoDefault(false);
    return button;
}

void PXFormViewController::tellFileUnreadable()
{
    platform::ui::Alert alert;
    alert.message = QStringLiteral("결과 파일을 열 수 없습니다.");
    alert.buttons = {QStringLiteral("확인")};
    platform::ui::dialogs().beginSheet(alert, window(), {});
}

void PXFormViewController::tellRecordsRefused(const QString& path, qsizetype count)
{
    if (count <= 0)
        return;
    // Several files may open at once: each notice names its own.
    platform::ui::Alert alert;
    // The two-argument arg() fills both places in one pass, so a file name that itself contains
    // "%2" is left as it is.
    alert.message = QStringLiteral("%1\n결과 파일의 레코드 %2개를 읽을 수 없어 제외하고 열었습니다.\n"
                                   "저장하면 원본 파일은 \".orig\" 파일로 옆에 보관됩니다.")
                        .arg(platform::displayNativeName(QFileInfo(path).fileName()), QString::number(count));
    alert.buttons = {QStringLiteral("확인")};
    platform::ui::dialogs().beginSheet(alert, window(), {});
}
