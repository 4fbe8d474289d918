#pragma once
// The per-PC result file (".hrf"): what one inspection of one Mac produces. A result
// file, so its text is encoded without folding, and a refused record is logged by
// position only (its values may name people, paths and serial numbers).
#include "data/FileFramework.h"

class FileHRF : public FileFramework {
public:
    static const FileTraits kTraits;

    FileHRF();

    bool saveExportWithPath(const QString& path);
    void sort() {}
    // Sorts "#SWLIST" by two columns, both in the same direction.
    void sortByField(const QString& field, const QString& subField, bool ascending);
    // Form-style percent encoding of the text's EUC-KR bytes: letters, digits, "-",
    // "." and "_" kept, a space as "+", every other byte as "%XX". A character that
    // EUC-KR cannot represent counts as "?".
    static QString euckrEncoding(const QString& text);

    TableSingle m_pHeader;
    TableSingle m_pUserInfo;
    TableMulti m_pSWList;

protected:
    QString folder() const override;
};
