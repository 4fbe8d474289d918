#pragma once
// A data-file class that exists only for tests, declared the way the real ones are:
// its tables as members registered in section order, its folder, its messages.
#include "data/FileFramework.h"

class SampleFile : public FileFramework {
public:
    static constexpr FileTraits kTraits{
        .className = "SampleFile",
        .openFailed = "%s(%d) // SAMPLE FILE OPEN FAIL. error code? %d",
        .decryptFailed = "SampleFile:%s(%d) // SAMPLE DECRYPT FAIL.",
        .damaged = "%s (%d) // ERROR: SAMPLE DAMAGED",
        .saveWithoutPath = "%s(%d) // Sample file does not open.",
        .writeFailed = "%s (%d) // error code? %d",
    };

    explicit SampleFile(const QString& folder, const FileTraits& traits = kTraits)
        : FileFramework(traits), m_folder(folder)
    {
        m_pHeader.setTag(QStringLiteral("#HEADER"));
        m_pHeader.setFieldWithRecord(QStringLiteral("Version\tDate"), QStringLiteral("\t"));
        m_pList.setTag(QStringLiteral("#LIST"));
        m_pList.setFieldWithRecord(QStringLiteral("NAME\tSIZE\tNOTE"), QStringLiteral("\t"));
        addSection(m_pHeader, "%s (%d) // SAMPLE HEADER INSERT FAIL : %@");
        addSection(m_pList, "%s (%d) // SAMPLE INSERT FAIL : %@");
    }

    TableSingle m_pHeader;
    TableMulti m_pList;
    QList<qint64> added; // indexes reported to the lookup hook, "#LIST" only

protected:
    QString folder() const override { return m_folder; }
    void recordAdded(Table& table, qint64 index) override
    {
        if (&table == &m_pList)
            added.append(index);
    }

private:
    QString m_folder;
};
