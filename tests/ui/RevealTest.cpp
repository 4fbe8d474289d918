#include "platform/ui/Reveal.h"
#include "support/Fixtures.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file manager.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(Reveal, OpensOnlyTheExistingContainingFolder)
{
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QString root = QDir::homePath() + QStringLiteral("/reveal");
    // A name that looks percent-encoded stays as it is.
    const QString folder = root + QStringLiteral("/결과 %41");
    fixtures::writeText(folder + QStringLiteral("/a.hrf"), "x");

    EXPECT_TRUE(platform::ui::revealFile(folder + QStringLiteral("/a.hrf")));
    // A file that is gone from an existing folder still shows its folder.
    EXPECT_TRUE(platform::ui::revealFile(folder + QStringLiteral("/gone.hrf")));
    EXPECT_FALSE(platform::ui::revealFile(root + QStringLiteral("/missing/a.hrf")));
    EXPECT_FALSE(platform::ui::revealFile(QString()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(opened.urls.size(), 2);
    for (const QUrl& url : opened.urls) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), folder);
    }
}

#include "RevealTest.moc"
