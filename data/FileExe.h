#pragma once
// The executable export "temp.dat": the executables one application run found.
// Written only; nothing reads it back, so opening is the base's refusal.
#include "data/FileFramework.h"

class FileExe : public FileFramework {
public:
    static const FileTraits kTraits;

    FileExe();

    bool saveExportWithPath(const QString& path);

    TableSingle m_pHeader;
    TableMulti m_pRegiInfo;
    TableMulti m_pExeInfo;

protected:
    QString folder() const override;
};
