// Developer tool: writes small sample reference databases (main checklist, user
// checklist, filter list, font checklist, package list) from the readable text files of
// tools/sample-data/ into the data folder the settings object computes for the current
// HOME and XDG environment, through the data-file classes themselves. Every database is
// opened again with its class afterwards.
//
//   make_sample_databases [--force] [--source DIR] [--volume DIR]
//
// Without --force an existing database is left alone and the tool fails, so a real
// data folder is never overwritten by accident. --volume also writes a small folder to
// inspect: application bundles the sample databases know (and one they do not) and
// font files, named as samples.
#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "data/PXUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void say(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
}

void fail(const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("make_sample_databases: ") + text + QLatin1Char('\n')), stderr);
}

// Section text: "#TAG_START", records (values joined by TAB), "#TAG_END". Lines that
// start with "//" and empty lines are comments.
bool fill(FileFramework& file, const QString& textPath)
{
    QFile in(textPath);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(textPath));
        return false;
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    Table* table = nullptr;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString where = QStringLiteral("%1:%2").arg(QFileInfo(textPath).fileName()).arg(n + 1);
        if (line.trimmed().isEmpty() || line.startsWith(QStringLiteral("//")))
            continue;
        if (!table && line.endsWith(QStringLiteral("_START"))) {
            table = file.getTableByTag(line.chopped(6));
            if (!table) {
                fail(where + QStringLiteral(": unknown section ") + line);
                return false;
            }
        } else if (table && line == table->getTag() + QStringLiteral("_END")) {
            table = nullptr;
        } else if (table) {
            if (table->insertRecord(line, QStringLiteral("\t")) < 0) {
                fail(where + QStringLiteral(": record does not fit its section"));
                return false;
            }
        } else {
            fail(where + QStringLiteral(": text outside a section"));
            return false;
        }
    }
    if (table) {
        fail(QStringLiteral("%1: section %2 not closed").arg(textPath, table->getTag()));
        return false;
    }
    return true;
}

struct Database {
    QString source;                                   // file below the sample-data folder
    QStringList targets;                              // where it goes
    std::function<std::unique_ptr<FileFramework>()> make;
    std::function<QString(FileFramework&)> version;   // "Version" of "#HEADER"
};

template <typename File>
Database database(const QString& source, const QStringList& targets)
{
    return {source, targets, [] { return std::make_unique<File>(); },
            [](FileFramework& f) { return static_cast<File&>(f).m_pHeader.select(0, QStringLiteral("Version")); }};
}

struct SampleBundle {
    const char* folder;
    const char* executable;
    const char* version;
    const char* name;      // CFBundleName; empty for none
    const char* copyright; // NSHumanReadableCopyright; empty for none
};

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Applications/ with five bundles (a main-checklist hit of each kind, a filtered one, a
// user-checklist one, an unknown one of a package) and Library/Fonts/ with two fonts.
bool writeVolume(const QString& root)
{
    static const SampleBundle bundles[] = {
        {"SampleWriter.app", "SampleWriter", "3.1.2", "Sample Writer", ""},
        {"SampleDraw.app", "SampleDraw", "12.0", "Sample Draw", ""},
        {"SampleUpdater.app", "SampleUpdater", "1.0", "Sample Updater", ""},
        {"SampleInhouse.app", "SampleInhouse", "2.0", "Sample Inhouse", ""},
        {"Sample Notes.app", "SampleNotes", "1.4", "Sample Notes", "© 2024 Sample Labs"},
    };
    for (const SampleBundle& b : bundles) {
        const QString contents = root + QStringLiteral("/Applications/") + QString::fromUtf8(b.folder) + QStringLiteral("/Contents");
        QString keys = QStringLiteral("  <key>CFBundleExecutable</key><string>%1</string>\n"
                                      "  <key>CFBundleShortVersionString</key><string>%2</string>\n")
                           .arg(xmlEscaped(QString::fromUtf8(b.executable)), xmlEscaped(QString::fromUtf8(b.version)));
        if (*b.name)
            keys += QStringLiteral("  <key>CFBundleName</key><string>%1</string>\n").arg(xmlEscaped(QString::fromUtf8(b.name)));
        if (*b.copyright)
            keys += QStringLiteral("  <key>NSHumanReadableCopyright</key><string>%1</string>\n")
                        .arg(xmlEscaped(QString::fromUtf8(b.copyright)));
        const QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                             "<plist version=\"1.0\">\n<dict>\n%1</dict>\n</plist>\n")
                                  .arg(keys);
        if (!writeFile(contents + QStringLiteral("/Info.plist"), plist.toUtf8())
            || !writeFile(contents + QStringLiteral("/MacOS/") + QString::fromUtf8(b.executable),
                          QByteArray("sample executable ") + b.executable + '\n'))
            return false;
    }
    for (const char* font : {"SampleSerif-Regular.ttf", "SampleSans.otf"}) {
        if (!writeFile(root + QStringLiteral("/Library/Fonts/") + QString::fromUtf8(font), QByteArray("sample font\n")))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool force = false;
    QString volume;
    QString source = QStringLiteral(SCRUTOR_SAMPLE_DATA_DIR);
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--force")) {
            force = true;
        } else if (args.at(i) == QLatin1String("--source") && i + 1 < args.size()) {
            source = args.at(++i);
        } else if (args.at(i) == QLatin1String("--volume") && i + 1 < args.size()) {
            volume = args.at(++i);
        } else {
            std::fputs("usage: make_sample_databases [--force] [--source DIR] [--volume DIR]\n", stderr);
            return 2;
        }
    }

    // Paths only: no external-address request from a tool.
    PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QList<Database> databases{
        database<FileCheckList>(QStringLiteral("macchecklist.txt"), {settings->checkListFilePath()}),
        database<FileUserCheckList>(QStringLiteral("userchecklist.txt"), {settings->userCheckListFilePath()}),
        database<FileFilter>(QStringLiteral("macfilterlist.txt"), {settings->filterFilePath()}),
        database<FileFontList>(QStringLiteral("fontchecklist.txt"), {settings->fontListFilePath()}),
        // The engine reads the package list under the name the downloader stores it as.
        database<FilePackage>(QStringLiteral("macpcklist.txt"),
                              {settings->packageFilePath(), settings->windowPackageFilePath()}),
    };

    int status = 0;
    for (const Database& db : databases) {
        for (const QString& target : db.targets) {
            if (QFileInfo::exists(target) && !force) {
                fail(QStringLiteral("%1 exists; --force replaces it").arg(target));
                status = 1;
                continue;
            }
            std::unique_ptr<FileFramework> file = db.make();
            if (!fill(*file, source + QLatin1Char('/') + db.source)) {
                status = 1;
                continue;
            }
            const QString version = db.version(*file);
            if (version.size() != 14) {
                fail(QStringLiteral("%1: \"Version\" must have 14 characters, has \"%2\"").arg(db.source, version));
                status = 1;
                continue;
            }
            QDir().mkpath(QFileInfo(target).path());
            std::unique_ptr<FileFramework> check = db.make();
            if (!file->saveAsFileName(target, true) || !check->openWithFileName(target, true)
                || db.version(*check) != version) {
                fail(QStringLiteral("%1 not written").arg(target));
                status = 1;
                continue;
            }
            say(QStringLiteral("%1 (Version %2)").arg(target, version));
        }
    }
    say(QStringLiteral("result files of this home go to %1").arg(settings->HRFFolderPath()));
    if (!volume.isEmpty()) {
        if (writeVolume(volume)) {
            say(QStringLiteral("%1 (sample applications and fonts)").arg(volume));
        } else {
            fail(QStringLiteral("%1 not written").arg(volume));
            status = 1;
        }
    }
    settings->stopWorkersForShutdown();
    return status;
}
