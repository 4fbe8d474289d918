#pragma once
// Base of every data-file class. A data file is a section file: for each table, in a
// fixed order, a start tag line "<tag>_START", one line per record (values joined by
// TAB) and an end tag line "<tag>_END", every line ending in CR LF; the text is
// encoded in the Korean Mac encoding and scrambled.
//
// The open and save algorithms live here once. A data-file class only registers its
// tables in section order (`addSection`), names its folder (`folder`), and describes
// itself with a static `FileTraits` (its log messages and whether its text is folded).
//
//   class FileFilter : public FileFramework {
//   public:
//       static constexpr FileTraits kTraits{.className = "FileFilter", .folded = true};
//       FileFilter() : FileFramework(kTraits) {
//           m_pHeader.setTag("#HEADER");  m_pHeader.setFieldWithRecord("Version", "\t");
//           m_pSWList.setTag("#SWLIST");  m_pSWList.setFieldWithRecord("COMPANY\t...", "\t");
//           addSection(m_pHeader);
//           addSection(m_pSWList);     // second argument: its refused-record message
//       }
//       TableSingle m_pHeader;
//       TableMulti m_pSWList;
//   protected:
//       QString folder() const override;                       // from the settings
//       void recordAdded(Table& t, qint64 index) override;     // its lookups, if any
//   };
#include "data/RegularFile.h"
#include "data/Table.h"
#include "platform/SafeWrite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class SectionText;

// Message templates of one data-file class. In a template "%s" is the operation's
// name, the first "%d" the source line, a second "%d" the error code and "%@" the
// refused line. A null template means the class stays silent there.
struct FileTraits {
    const char* className = "FileFramework"; // start of the "<class>:openWithFileName:<name>" line
    bool readable = true;        // false: opening is the base's (logs, answers false)
    bool folded = false;         // reference databases are accent-folded before encoding
    bool logsRecordText = true;  // false: a refused line is logged by position, not by content
    const char* openFailed = nullptr;
    const char* decryptFailed = nullptr;
    const char* damaged = nullptr;
    const char* saveWithoutPath = nullptr;
    const char* writeFailed = nullptr;
};

class FileFramework {
public:
    virtual ~FileFramework();
    FileFramework(const FileFramework&) = delete;
    FileFramework& operator=(const FileFramework&) = delete;

    QString getFileName() const { return m_fileName; }
    const QString& m_strFileName() const { return m_fileName; }
    void setM_strFileName(const QString& fileName) { m_fileName = fileName; }

    static QString makeStartTag(const QString& tag);
    static QString makeEndTag(const QString& tag);
    static void appendLinefeed(QString& text);

    virtual void addToByteArray(QByteArray& buffer, const QString& source);
    // The registered table with exactly this tag, else null.
    virtual Table* getTableByTag(const QString& tag);
    // Reads the file (a name in the class's folder, or a full path) into the tables.
    virtual bool openWithFileName(const QString& name, bool isFullPath);
    // Reads the regular file open at `fd` (from its start; the descriptor's position never
    // moves) into the tables, as openWithFileName reads a file; `shownName` is what the
    // log names. Nothing is remembered to save to.
    bool openFromDescriptor(int fd, const QString& shownName);
    // How many records the last open refused (malformed lines left out of the tables).
    qsizetype refusedRecords() const { return m_refused; }
    // Before the first save over a file that was opened with refused records, the file
    // as it was read is kept beside it as "<name>.orig" (never overwritten: when that
    // name is taken, "<name>.orig2" and so on), so nothing read from disk is destroyed.
    static QString originalCopyName(const QString& path, int attempt);
    // What a save over the document's own file checks and records (the identity of the
    // file when read or last written, the refused count, whether the original is kept):
    // a copy saved on another thread takes it along, and the document takes it back.
    struct SaveGuard {
        QString knownPath;
        platform::DocumentOrigin knownOrigin;
        qsizetype refused = 0;
        bool originalKept = false;
    };
    SaveGuard saveGuard() const { return {m_knownPath, m_knownOrigin, m_refused, m_originalKept}; }
    void setSaveGuard(const SaveGuard& guard)
    {
        m_knownPath = guard.knownPath;
        m_knownOrigin = guard.knownOrigin;
        m_refused = guard.refused;
        m_originalKept = guard.originalKept;
    }

    // Saves to the path of the last successful open.
    virtual bool save();
    // Writes the file atomically: on any failure the previous file stays as it was.
    virtual bool saveAsFileName(const QString& name, bool isFullPath);
    virtual Table* newTableWithTag(const QString& tag, bool remove);
    // The encoded, not yet scrambled text of all sections; `count` gets its size.
    virtual QByteArray getContents(qsizetype* count = nullptr);

    // How saving cuts the text: text units per piece, and the largest file whose encoded
    // pieces are kept between counting and writing (larger ones are encoded twice).
    // The bytes written are the same whatever the sizes; tests make them small.
    static void setSavePieceSizes(qsizetype pieceUnits, qsizetype keptBytes);

    // The path a name stands for: the name itself, or "<folder>/<name>".
    QString pathFor(const QString& name, bool isFullPath) const;

    // Empties every table (keeping its storage) and forgets the file name, so that
    // one object can read file after file as if each were its first: a merge reads
    // thousands of small files without building the object and its tables anew.
    void emptyForNextFile();

protected:
    explicit FileFramework(const FileTraits& traits);

    // Registers a table, in section order; `insertFailed` is its refused-record
    // template. The table must outlive this object (normally a member of the class).
    void addSection(Table& table, const char* insertFailed = nullptr);

    // Folder of relative names (from the settings object).
    virtual QString folder() const;
    // Called before the records of a table are read (at most `count` of them), so
    // lookups can make room once.
    virtual void willAddRecords(Table& table, qsizetype count);
    // Called after a record was added while reading, to fill lookups.
    virtual void recordAdded(Table& table, qint64 index);
    // Called with the final path before writing (the package list makes its folder).
    virtual void willSave(const QString& path);

    const FileTraits& traits() const { return m_traits; }

    // Writes the text of the file, line by line: by default every section in order. A
    // class whose text is more than its tables overrides it. It is run once to count
    // the bytes and, for a large file, once more to write them: it must give the same
    // text each time and log nothing (logging belongs in willWriteContents).
    virtual void writeContents(SectionText& out) const;
    // Called once for every text that is built (getContents, a save).
    virtual void willWriteContents() const;

private:
    struct Section {
        Table* table;
        const char* insertFailed;
    };

    QString operationName(const char* operation) const;
    bool openFrom(const QString& path, const std::function<StdioFile()>& open, bool isPath);
    // The text encoded piece by piece (folded first for a reference database); the
    // counts of characters written as "?" and of values' TABs, CRs, LFs and NULs
    // written as spaces.
    // A piece's bytes are only valid during the call (their storage serves the next).
    void encodeContents(const std::function<void(QByteArray&)>& piece, int& unrepresentable,
                        qsizetype& replaced) const;
    // One log line with the count, when any was replaced.
    void logReplacedCharacters(qsizetype replaced) const;

    static qsizetype s_pieceUnits;
    static qsizetype s_keptBytes;

    const FileTraits& m_traits;
    std::vector<Section> m_sections;
    QString m_fileName;
    // The path last read or written and where its file and folder were then: a save
    // over that path writes that file in that folder, or nothing.
    QString m_knownPath;
    platform::DocumentOrigin m_knownOrigin;
    qsizetype m_refused = 0;
    bool m_originalKept = false;
    // Copies the file at `path` (as read) to a new "<name>.orig" beside it.
    bool keepOriginal(const QString& path) const;
};
