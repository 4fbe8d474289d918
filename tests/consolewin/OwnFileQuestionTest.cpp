// Two consoles on one document: when the file at the document's name is no longer the
// one this console opened or last wrote, a save asks the replace question on the GUI
// thread before anything is written. "아니오(취소)" writes nothing and keeps the document
// unsaved, without a failure alert; "예" writes; a file changed again between the answer
// and the commit is refused and told, never replaced unasked.
#include "ShellTestSupport.h"

#include "console/SnapshotSave.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "support/Fixtures.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using shelltest::Shell;
using shelltest::spinUntil;

const QString kLicensedCopiesQuestion = QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)");

// The other console: opens the document's file, changes it and saves it.
template <class File>
void savedByAnotherConsole(const QString& path)
{
    File other;
    ASSERT_TRUE(other.openWithFileName(path, true));
    other.m_pHeader.m_arrData().append(QString());
    ASSERT_TRUE(other.save());
}

class OwnFileQuestion : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.start());
        s = shelltest::settings();
        snapshotsave::setWriteHookForTesting([this](const QString&) {
            ++writes;
            if (duringWrite)
                std::exchange(duringWrite, {})();
        });
    }
    void TearDown() override
    {
        snapshotsave::setWriteHookForTesting({});
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            shell.dialogs.settle(100);
            QCoreApplication::processEvents();
        }
    }
    QString openUnsaved(const QString& folder, const char* name)
    {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(shell.open(path));
        PXFormViewController* form = shell.tabs()->formForKey(path);
        EXPECT_TRUE(form);
        if (auto* rst = qobject_cast<PXRSTFormViewController*>(form))
            EXPECT_TRUE(spinUntil([rst] { return !rst->isLoading(); }));
        if (form)
            form->setNeedSave(true);
        return path;
    }
    // The save command, the replace question answered `answer` when `asked`, then `then`.
    void save(const QString& path, bool asked, int answer = kAlertFirstButtonReturn,
              std::optional<platform::ui::ExpectedAlert> then = std::nullopt)
    {
        if (QFileInfo(path).suffix() == QLatin1String("rst"))
            shell.dialogs.expectAlert(shelltest::consoleAlert(kLicensedCopiesQuestion));
        if (asked)
            shell.dialogs.expectAlert(QFileInfo(path).fileName() + QStringLiteral("\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?"),
                                      answer);
        if (then)
            shell.dialogs.expectAlert(*then);
        ASSERT_TRUE(shell.window()->saveItem->isEnabled());
        shell.window()->saveItem->trigger();
        settle();
        EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    }
    bool unsaved(const QString& path) { return shell.tabs()->formForKey(path)->isNeedSave(); }

    Shell shell;
    PXUserDefaults* s = nullptr;
    std::atomic<int> writes{0};
    std::function<void()> duringWrite; // run once on the worker, right before it writes
};

} // namespace

TEST_F(OwnFileQuestion, ASaveOverAnotherConsolesSaveAsksFirst)
{
    struct Case {
        const char* name;
        bool result; // an investigation result, else a per-PC result
        std::function<void(const QString&)> otherSave;
    };
    const Case cases[] = {
        {"per-PC result", false, savedByAnotherConsole<FileHRF>},
        {"investigation result", true, savedByAnotherConsole<FileRST>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.result ? openUnsaved(s->RSTFolderPath(), "b.rst") : openUnsaved(s->HRFFolderPath(), "b.hrf");
        c.otherSave(path);
        const QByteArray theirs = fixtures::bytesOf(path);
        writes = 0;

        save(path, true, kAlertSecondButtonReturn);
        EXPECT_EQ(writes, 0) << "asked before the worker writes";
        EXPECT_EQ(fixtures::bytesOf(path), theirs) << "the other console's work stays";
        EXPECT_TRUE(unsaved(path));

        save(path, true, kAlertFirstButtonReturn);
        EXPECT_EQ(writes, 1);
        EXPECT_NE(fixtures::bytesOf(path), theirs);
        EXPECT_FALSE(unsaved(path));

        // Its own save is the file it knows: the next save asks nothing.
        shell.tabs()->formForKey(path)->setNeedSave(true);
        save(path, false);
        EXPECT_FALSE(unsaved(path));
    }
}

// Answered "예" for one file, another took the name while the worker wrote: refused.
TEST_F(OwnFileQuestion, AFileChangedAgainAfterTheAnswerIsNotReplaced)
{
    const QString path = openUnsaved(s->HRFFolderPath(), "c.hrf");
    savedByAnotherConsole<FileHRF>(path);
    QByteArray third;
    duringWrite = [&] {
        FileHRF again;
        if (again.openWithFileName(path, true)) {
            again.m_pHeader.m_arrData().append(QStringLiteral("x"));
            if (again.save())
                third = fixtures::bytesOf(path);
        }
    };
    save(path, true, kAlertFirstButtonReturn,
         shelltest::consoleAlert(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + path));
    ASSERT_FALSE(third.isEmpty());
    EXPECT_EQ(fixtures::bytesOf(path), third);
    EXPECT_TRUE(unsaved(path));
}
