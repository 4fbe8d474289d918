// Reading and writing failures of the merged list and the investigation result: each
// class logs its own texts, names no value of a refused record, and reads on past it.
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "DataFileTestSupport.h"
#include "ResultFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using datafile::onlyWarning;
using datafile::warnings;

namespace {

// What differs between the two classes is gathered here, so that the tests can run the same steps
// over both. The messages are regular expressions, not plain texts.
struct ResultClass {
    const char* name;
    std::function<std::unique_ptr<FileFramework>()> make;
    QString text;             // a good file, "|" between values
    QString missingSection;   // a tag line whose removal damages the file
    QString openFail;         // patterns of the class's messages
    QString decryptFail;
    QString damaged;
    QStringList refused;      // one per many-record section, in section order
};

// Each section holds exactly one good record, five in all. The tests add bad records or remove
// tags by editing this text, so each tag must stand alone on its line.
const QString kTls = QStringLiteral(
    "#HEADER_START\nScrutor2018.5\n#HEADER_END\n"
    "#USERINFO_START\n0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7\n#USERINFO_END\n"
    "#SWLIST_START\n0|2|0|Bar Inc|Foo|0|1|Bar Inc|2|Foo|Foo.app|1.0\n#SWLIST_END\n"
    "#PCHISTORY_START\n0|0|Foo|/Applications/Foo.app|-|-|-\n#PCHISTORY_END\n"
    "#KEYLIST_START\nBar Inc|Foo|1.0|Foo.app|Foo\n#KEYLIST_END\n");

const QString kRst = QStringLiteral(
    "#HEADER_START\nScrutor2018.7\n#HEADER_END\n"
    "#BASEINFO_START\n서울|-|-|-|-|-|-|-|-|가나다|-|-|-|-|-|-|1|-|-|-|-\n#BASEINFO_END\n"
    "#USERINFO_START\n0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7\n#USERINFO_END\n"
    "#SWLIST_START\n0|1|100|애플|맥OS|0|1|OS|1|-|-|-|1\n#SWLIST_END\n"
    "#PCHISTORY_START\n0|0|-|/|-|SN-0|-\n#PCHISTORY_END\n");

// The refused patterns must follow the order of the sections in the file, because they are matched
// with the warnings by index. One class loses a start tag and the other an end tag, so both kinds
// of damage are covered. The patterns are anchored at both ends, so a message with anything added,
// such as a value from the record, does not match.
std::vector<ResultClass> classes()
{
    const QString op = QStringLiteral(R"(^%1::openWithFileName\(\d+\) // )");
    const QString tls = op.arg(QStringLiteral("FileTLS"));
    const QString rst = op.arg(QStringLiteral("FileRST"));
    return {
        {"merged list", [] { return std::make_unique<FileTLS>(); }, kTls, QStringLiteral("#KEYLIST_START\n"),
         tls + QStringLiteral(R"(ERROR : TLS FILE OPEN FAIL\. \(error code: 0\)$)"),
         tls + QStringLiteral("ERROR : TLS DECRYPT FAIL$"), tls + QStringLiteral(R"(TLS DAMAGED\.$)"),
         {tls + QStringLiteral("USERINFO DATA INSERT FAIL$"), tls + QStringLiteral("SWLIST DATA INSERT FAIL$"),
          tls + QStringLiteral("PCHISTORY DATA INSERT FAIL$"), tls + QStringLiteral("KEYLIST DATA INSERT FAIL$")}},
        {"investigation result", [] { return std::make_unique<FileRST>(); }, kRst,
         QStringLiteral("#BASEINFO_END\n"), rst + QStringLiteral(R"(ERROR : RST FILE OPEN FAIL\. \(error code: 0\)$)"),
         rst + QStringLiteral("ERROR : RST DECRYPT FAIL$"), rst + QStringLiteral(R"(RST DAMAGED\.$)"),
         {rst + QStringLiteral("USERINFO DATA INSERT FAIL$"), rst + QStringLiteral("SWLIST DATA INSERT FAIL$"),
          rst + QStringLiteral("PCHISTORY DATA INSERT FAIL$")}},
    };
}

// Adds up the records over the tags of both classes. A class answers null for a section it does
// not have, and that tag is skipped: the merged list has no "#BASEINFO", the investigation result
// no "#KEYLIST". Either sample text comes to five.
std::size_t records(FileFramework& file)
{
    std::size_t n = 0;
    for (const char* tag : {"#HEADER", "#BASEINFO", "#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"})
        if (const Table* t = file.getTableByTag(QLatin1String(tag)))
            n += t->getCount();
    return n;
}

} // namespace

TEST(ResultFileMessages, OpenFailuresLogTheClassTextsAndReadNothing)
{
    QTemporaryDir dir;
    for (const ResultClass& c : classes()) {
        SCOPED_TRACE(c.name);
        struct Failure {
            const char* what;
            std::function<void(const QString&)> write; // null: no file
            QString pattern;
        };
        // The ASSERT sits in a lambda that returns nothing, as googletest requires. When it fails
        // it leaves only the lambda, and the open below still runs.
        const Failure failures[] = {
            {"missing file", nullptr, c.openFail},
            {"empty file", [](const QString& p) { ASSERT_TRUE(fixture::writeFile(p, QByteArray())); }, c.decryptFail},
            {"a section tag missing",
             [&](const QString& p) { resultfiles::writeSections(p, QString(c.text).remove(c.missingSection)); },
             c.damaged},
        };
        for (const Failure& f : failures) {
            SCOPED_TRACE(f.what);
            // The path is made of the class and the failure, so no case finds a file written by
            // another one.
            const QString path = dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(c.name), QLatin1String(f.what)));
            if (f.write)
                f.write(path);
            auto file = c.make();
            platform::LogCapture log;
            EXPECT_FALSE(file->openWithFileName(path, true));
            EXPECT_TRUE(onlyWarning(log, f.pattern));
            // Zero records even when a single tag is missing and the other sections are good: the
            // damage is found before anything is kept.
            EXPECT_EQ(records(*file), 0u);
            // The file name is taken over only by a successful open.
            EXPECT_TRUE(file->getFileName().isEmpty());
        }
    }
}

TEST(ResultFileMessages, RefusedRecordsAreLoggedPerSectionWithoutTheirValues)
{
    QTemporaryDir dir;
    for (const ResultClass& c : classes()) {
        SCOPED_TRACE(c.name);
        // Every many-record section gets a second record that lacks values.
        QString text = c.text;
        // The bad record goes right before the end tag, behind the good one. It has two values,
        // fewer than any of these sections takes. Where a class lacks the tag, the replacement
        // finds nothing and changes nothing, so the investigation result gets three bad records
        // and the merged list four.
        for (const char* tag : {"#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
            const QString end = QLatin1String(tag) + QStringLiteral("_END\n");
            text.replace(end, QStringLiteral("김비밀|010-1234-5678\n") + end);
        }
        const QString path = dir.filePath(QLatin1String(c.name));
        resultfiles::writeSections(path, text);
        auto file = c.make();
        platform::LogCapture log;
        ASSERT_TRUE(file->openWithFileName(path, true));
        const QStringList w = warnings(log);
        // Must stop the test on a mismatch, as the loop below indexes the patterns by the number
        // of warnings.
        ASSERT_EQ(w.size(), c.refused.size()) << w.join(u'\n').toStdString();
        for (qsizetype i = 0; i < w.size(); ++i)
            EXPECT_TRUE(QRegularExpression(c.refused.at(i)).match(w.at(i)).hasMatch()) << w.at(i).toStdString();
        // Records hold personal data such as names and phone numbers, so a message may say which
        // section refused one but not what was in it.
        EXPECT_FALSE(log.contains(QStringLiteral("김비밀")));
        EXPECT_FALSE(log.contains(QStringLiteral("010-1234-5678")));
        // The good records are all there.
        const QString good = dir.filePath(QStringLiteral("good"));
        resultfiles::writeSections(good, c.text);
        auto plain = c.make();
        ASSERT_TRUE(plain->openWithFileName(good, true));
        // A file with the same text but no bad records gives the expected count, so refusing one
        // record must not cost its neighbours.
        EXPECT_EQ(records(*file), records(*plain));
    }
}

TEST(ResultFileMessages, SaveWithoutAnOpenedFileSaysSo)
{
    for (const ResultClass& c : classes()) {
        SCOPED_TRACE(c.name);
        auto file = c.make();
        platform::LogCapture log;
        EXPECT_FALSE(file->save());
        // This text is the same for both classes and has no method name in front, unlike the
        // messages on opening.
        EXPECT_EQ(warnings(log), QStringList{QStringLiteral("file does not open.")});
    }
}

TEST(ResultFileMessages, MergedListKeepsTheHeaderRecordItRead)
{
    // Unlike the investigation result, the merged list writes back the version it read.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.tls"));
    resultfiles::writeSections(in, kTls);
    FileTLS tls;
    ASSERT_TRUE(tls.openWithFileName(in, true));
    EXPECT_EQ(tls.getFileName(), in);
    const QString out = dir.filePath(QStringLiteral("out.tls"));
    ASSERT_TRUE(tls.saveAsFileName(out, true));
    // The text went in with "|" and plain line feeds and is stored with tabs and CR LF, so the
    // expected text needs both changes. Comparing all of it covers the header's version value as
    // well as the records.
    EXPECT_EQ(resultfiles::readSections(out), fixture::withCrLf(resultfiles::tabs(kTls)));
}
