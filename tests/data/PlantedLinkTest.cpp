// Someone who can create entries in a result folder plants symbolic links there. A page
// written under a fixed name replaces such a link by a file of its own; a document is
// saved through a link only when its path was that same link to that same file when it
// was read; otherwise the save is refused and nothing is written anywhere.
#include "data/HtmlExport.h"
#include "SampleFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void link(const QString& target, const QString& at)
{
    QFile::remove(at);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// A file another user owns (root can give it away; otherwise it stays ours, which the
// writers must leave alone just the same).
QString othersFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("/others-profile");
    writeFile(path, "export PATH=/usr/bin\n");
    if (::geteuid() == 0)
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
    return path;
}

bool saveSample(const QString& folder, const QString& path)
{
    SampleFile doc(folder);
    doc.m_pHeader.add(QStringLiteral("1\t2026"), QStringLiteral("\t"));
    doc.m_pList.add(QStringList{"a", "1", "-"});
    return doc.saveAsFileName(path, true);
}

} // namespace

TEST(PlantedLink, ADocumentIsNeverSavedThroughALinkThatWasNotThereWhenItWasOpened)
{
    struct Case {
        const char* name;
        bool linkAtOpen;  // the document's path was already a link to its file
        bool swapAfter;   // after opening, the path is made a link to someone else's file
        bool saved;
    };
    const Case cases[] = {
        {"plain file, untouched", false, false, true},
        {"plain file swapped for a link", false, true, false},
        {"link, untouched", true, false, true},
        {"link pointed elsewhere", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path();
        const QString real = folder + QStringLiteral("/real.hrf");
        const QString path = folder + QStringLiteral("/doc.hrf");
        ASSERT_TRUE(saveSample(folder, real));
        if (c.linkAtOpen)
            link(real, path);
        else
            ASSERT_TRUE(QFile::rename(real, path));
        SampleFile doc(folder);
        ASSERT_TRUE(doc.openWithFileName(path, true));
        doc.m_pList.add(QStringList{"b", "2", "-"});
        const QString others = othersFile(folder);
        const QByteArray othersBefore = contents(others);
        if (c.swapAfter)
            link(others, path);
        EXPECT_EQ(doc.saveAsFileName(path, true), c.saved);
        EXPECT_EQ(doc.save(), c.saved) << "the same through save()";
        EXPECT_EQ(contents(others), othersBefore) << "someone else's file is never written";
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.linkAtOpen || c.swapAfter) << "the link itself stays";
        if (c.saved) {
            SampleFile back(folder);
            ASSERT_TRUE(back.openWithFileName(path, true));
            EXPECT_EQ(back.m_pList.getCount(), 2);
            if (c.linkAtOpen)
                EXPECT_EQ(contents(real), contents(path)) << "written through to the file it was opened as";
        }
    }
}

TEST(PlantedLink, ASaveUnderAChosenNameReplacesALinkThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("target.hrf"));
    writeFile(target, "old");
    const QString chosen = dir.filePath(QStringLiteral("chosen.hrf"));
    link(target, chosen);
    EXPECT_TRUE(saveSample(dir.path(), chosen));
    EXPECT_FALSE(QFileInfo(chosen).isSymLink()) << "the save panel asked; the link itself is replaced";
    EXPECT_EQ(contents(target), QByteArray("old"));
    SampleFile back(dir.path());
    EXPECT_TRUE(back.openWithFileName(chosen, true));
}

TEST(PlantedLink, APageUnderAFixedNameReplacesALinkPlantedThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString others = othersFile(dir.path());
    const QByteArray before = contents(others);
    const HtmlExport page = HtmlExport::sheet(QStringLiteral("SW별 사용현황"), {QStringLiteral("A")}, {{QStringLiteral("1")}}, 1);
    for (const QString& name : {QStringLiteral("SW별 사용현황.html"), QStringLiteral("수사보고서.html")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        link(others, path);
        QString error;
        EXPECT_TRUE(page.saveUnderFixedName(path, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link itself was replaced";
        EXPECT_EQ(contents(path), HtmlExport::encode(page.text()));
        EXPECT_EQ(contents(others), before);
        // A dangling link is replaced the same way, and a plain file as before.
        link(dir.filePath(QStringLiteral("nowhere")), path);
        EXPECT_TRUE(page.saveUnderFixedName(path));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
        EXPECT_TRUE(page.saveUnderFixedName(path));
        EXPECT_EQ(contents(path), HtmlExport::encode(page.text()));
    }
}
