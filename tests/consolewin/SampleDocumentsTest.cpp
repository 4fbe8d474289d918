// The sample-document tool: it refuses to overwrite without --force, and what it writes
// reads back through the data-file classes and the console's forms: four per-PC results
// (brand and assembled PCs, the operating-system, font and hidden rows), the merged list
// made from them and the investigation result written from it with its base information.
#include "FormsTestSupport.h"
#include "RstFormTestSupport.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXRSTFormViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "ui/WidgetTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Scans the rows from the top and returns `field` of the first one whose `keyField` equals `key`,
// so with duplicate keys the lowest row wins. When no row matches it returns the text "missing",
// which lets a caller check that a row is absent as well as what a row holds.
QString valueOf(const TableMulti& t, const QString& keyField, const QString& key, const QString& field)
{
    for (int32_t r = 0; r < int32_t(t.getCount()); ++r) {
        if (t.select(r, keyField) == key)
            return t.select(r, field);
    }
    return QStringLiteral("missing");
}

// The exit codes tell the cases apart: 1 when the files exist and --force is not given, 2 for an
// option the tool does not know, 0 when it wrote. The first case needs the documents to be on disk
// already, which is why sampleDocuments() comes before the first run.
TEST(SampleDocuments, TheToolRefusesToOverwriteWithoutForce)
{
    const formstest::SampleDocuments& docs = formstest::sampleDocuments();
    // The bytes are kept so that the refused run can be shown to have left the file alone. Without
    // the check that they were read, two failed reads would be two empty optionals, which compare
    // equal, and the comparison would pass for a file that is not there.
    const std::optional<QByteArray> before = fixture::readFile(docs.rst);
    ASSERT_TRUE(before.has_value());
    QString errors;
    EXPECT_EQ(formstest::runSampleTool({}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("--force"))) << errors.toStdString();
    EXPECT_EQ(fixture::readFile(docs.rst), before);
    EXPECT_EQ(formstest::runSampleTool({QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
}

TEST(SampleDocuments, TheDocumentsReadBack)
{
    const formstest::SampleDocuments& docs = formstest::sampleDocuments();
    const QStringList hrfs = QDir(PXUserDefaults::standardUserDefaults()->HRFFolderPath())
                                 .entryList({QStringLiteral("*_mac.hrf")}, QDir::Files, QDir::Name);
    EXPECT_EQ(hrfs.size(), 4);
    FileHRF hrf;
    ASSERT_TRUE(hrf.openWithFileName(docs.hrf, true));
    EXPECT_EQ(hrf.m_pUserInfo.select(0, QStringLiteral("USER_NAME")), QStringLiteral("김철수"));
    // This checks two things at once: a list without a "99" row would answer "missing" here, not
    // "-".
    EXPECT_EQ(valueOf(hrf.m_pSWList, QStringLiteral("GUBUN"), QStringLiteral("99"), QStringLiteral("ETC")), QStringLiteral("-"));
    EXPECT_EQ(valueOf(hrf.m_pSWList, QStringLiteral("GUBUN"), QStringLiteral("9"), QStringLiteral("SW_TYPE")), QStringLiteral("폰트"));

    FileTLS tls;
    ASSERT_TRUE(tls.openWithFileName(docs.tls, true));
    EXPECT_EQ(tls.m_pUserInfo.getCount(), 4u);
    const QString os = QStringLiteral("Mac OS Sonoma");
    // All four PCs count as installs in the merged list, while the investigation result checked
    // below has 3 as RIGHT_CNT for the same product.
    EXPECT_EQ(valueOf(tls.m_pSWList, QStringLiteral("PRODUCT"), os, QStringLiteral("INSTALL_CNT")), QStringLiteral("4"));
    EXPECT_EQ(valueOf(tls.m_pSWList, QStringLiteral("PRODUCT"), os, QStringLiteral("ETC")), QStringLiteral("Apple, Inc"));

    FileRST rst;
    ASSERT_TRUE(rst.openWithFileName(docs.rst, true));
    EXPECT_EQ(rst.m_pBaseInfo.select(0, QStringLiteral("CORP_NAME")), QStringLiteral("샘플회사"));
    EXPECT_EQ(rst.m_pBaseInfo.select(0, QStringLiteral("PC_COUNT")), QStringLiteral("4"));
    EXPECT_EQ(rst.m_pUserInfo.getCount(), 4u);
    // Three brand PCs hold the operating system; kinds 2, 9 and 99 are not ticked.
    EXPECT_EQ(valueOf(rst.m_pSWList, QStringLiteral("PRODUCT"), os, QStringLiteral("RIGHT_CNT")), QStringLiteral("3"));
    EXPECT_EQ(valueOf(rst.m_pSWList, QStringLiteral("PRODUCT"), QStringLiteral("샘플 스프레드시트"), QStringLiteral("RIGHT_CNT")),
              QStringLiteral("0"));
    // Asks for the ID of a row of each kind; "missing" can only come from valueOf finding no such
    // row, so these kinds must be absent from the result's list altogether.
    for (const char* kind : {"2", "9", "99"})
        EXPECT_EQ(valueOf(rst.m_pSWList, QStringLiteral("GUBUN"), QLatin1String(kind), QStringLiteral("ID")),
                  QStringLiteral("missing")) << kind;
}

// The scripted dialogs outlive the console, because members are destroyed in the reverse of their
// order here.
class SampleDocumentsForms : public uitest::WidgetTest {
protected:
    platform::ui::ScriptedDialogService script;
    formstest::FakeConsole console;
};

TEST_F(SampleDocumentsForms, TheFormsOpenThemWithoutChanges)
{
    const formstest::SampleDocuments& docs = formstest::sampleDocuments();
    PXHRFFormViewController hrf(docs.hrf);
    PXTLSFormViewController tls(docs.tls);
    // Both forms load at the same time, and their documents and models may be looked at only after
    // both have finished.
    ASSERT_TRUE(formstest::spinUntil([&] { return !hrf.isLoading() && !tls.isLoading(); }));
    ASSERT_TRUE(hrf.hrf());
    ASSERT_TRUE(tls.document());
    // Loading fills the form's controls and tables, and none of that may count as an edit by the
    // user.
    EXPECT_FALSE(hrf.isNeedSave());
    EXPECT_FALSE(tls.isNeedSave());
    EXPECT_EQ(hrf.hrfTableView()->model()->rowCount(), 4); // the "99" row is hidden
    EXPECT_GT(tls.BaseTableView()->model()->rowCount(), 4);
}

// Every line of every section, in order of the text: records may be ordered otherwise
// after the form sorted them, but none may change.
QList<QByteArray> sortedLines(FileRST& rst)
{
    // Splitting keeps empty and repeated lines, so a record that is lost or doubled still shows as
    // a difference. For example "b\na\n" and "a\nb\n" both become "", "a", "b" and compare equal,
    // while "a\n" does not.
    QList<QByteArray> lines = rst.getContents().split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(SampleDocumentsForms, TheInvestigationResultSavedFromTheFormIsUnchanged)
{
    const formstest::SampleDocuments& docs = formstest::sampleDocuments();
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0); // fresh, whatever ran before
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("again.rst"));
    {
        // The form lives only in this block, so it is gone before the files are compared. It saves
        // to another path, which leaves the document it was opened from as the one to compare
        // with.
        PXRSTFormViewController form(docs.rst);
        ASSERT_TRUE(rstformtest::waitRead(form));
        ASSERT_TRUE(form.saveCurrentFileWithFilePath(saved));
    }
    FileRST before;
    FileRST after;
    ASSERT_TRUE(before.openWithFileName(docs.rst, true));
    ASSERT_TRUE(after.openWithFileName(saved, true));
    // The base information is compared by its place, row 0, since sorting the lines would not tell
    // which section a line came from.
    EXPECT_EQ(after.m_pBaseInfo.selectToStr(0), before.m_pBaseInfo.selectToStr(0));
    EXPECT_EQ(sortedLines(after), sortedLines(before));
    // Neither reading nor saving may have put up a dialog on the way.
    EXPECT_TRUE(script.shown().isEmpty());
}

} // namespace
