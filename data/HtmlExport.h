#pragma once
// The spreadsheet exports: an HTML fragment that spreadsheet programs open, built
// from pieces in the order the export names them, with every value HTML-escaped,
// saved atomically as UTF-16 (little-endian) with a byte-order mark. The meta element
// names the encoding actually written: LibreOffice obeys it (a meta naming euc-kr
// gives it an empty sheet or garbled cells), programs that go by the mark ignore it.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace platform {
class SafeWrite;
}

class HtmlExport {
public:
    // & < > " ' as entities; everything else as it stands.
    static QString escape(const QString& value);
    // Escapes the stretches between "<br>" and keeps each "<br>", in whatever case it is
    // written (multi-line fragments such as a PC's address list).
    static QString escapeKeepingBreaks(const QString& value);
    // "<folder>/<title>_<time as yyyy년MM월dd일HH시mm분ss초>.xls".
    static QString fileName(const QString& folder, const QString& title, const QDateTime& when);
    // The byte-order mark and the text in UTF-16 little-endian.
    static QByteArray encode(const QString& text);

    // The whole export of one titled table: meta, title table (spanning
    // `titleColumns`), then a bordered table of the header row and one row per entry.
    static HtmlExport sheet(const QString& title, const QStringList& headers, const QList<QStringList>& rows,
                            int titleColumns = 8);

    // Room for `characters` in all, so a long export is not copied while it grows.
    HtmlExport& reserve(qsizetype characters);
    // Markup, appended as it stands.
    HtmlExport& raw(const QString& piece);
    // <meta http-equiv="Content-Type" content="text/html; charset=utf-16">
    HtmlExport& meta();
    // "<table>", "<tr>", "<td colspan=N align=left><font size=4><bold>title</td>", "</tr>", "</table>"
    HtmlExport& titleTable(const QString& title, int columns);
    // "<table border=1>"
    HtmlExport& beginTable();
    // "<tr>", a "<td bgcolor=ffbf02>title</td>" per title, "</tr>"
    HtmlExport& headerRow(const QStringList& titles);
    // "<tr>", a "<td>value</td>" per value, "</tr>"
    HtmlExport& row(const QStringList& values);
    // "<td>value</td>"
    HtmlExport& cell(const QString& value);
    // "</table>"
    HtmlExport& endTable();

    const QString& text() const { return m_text; }
    // Writes through a temporary file renamed over `path` only when every byte is
    // written; on failure the old file stays as it was and `error` says why. A symbolic
    // link at `path` is never followed: the file replaces the link itself.
    bool save(const QString& path, QString* error = nullptr) const;
    // The same, for a file written under a fixed name (report pages).
    bool saveUnderFixedName(const QString& path, QString* error = nullptr) const;

private:
    QString m_text;
};

// An export written as it is built: the same bytes, the same writer and the same
// outcomes as HtmlExport::save, without the whole text or an encoded copy of it held at
// once. Nothing reaches the name before commit(); dropped uncommitted, nothing does.
class HtmlExportStream {
public:
    explicit HtmlExportStream(const QString& path);
    ~HtmlExportStream();
    HtmlExportStream(const HtmlExportStream&) = delete;
    HtmlExportStream& operator=(const HtmlExportStream&) = delete;

    // The temporary file and the byte-order mark.
    bool open();
    // The next piece of the text, encoded a chunk at a time.
    bool append(QStringView text);
    // Replaces the file at the name when every step went well; otherwise the old file
    // stays as it was and `error` says why.
    bool commit(QString* error = nullptr);

private:
    std::unique_ptr<platform::SafeWrite> m_file;
    bool m_failed = false;
};
