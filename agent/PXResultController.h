#pragma once
// One software row of a per-PC result in memory: what the inspection found, shown by
// the result window and written back into the result file. A plain value: copies are
// independent (shared texts are copied on write, their counts atomic), so a list
// handed to another thread is safe to change on either side.
#include <QDateTime>
#include <QString>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class TableMulti;

class PXResultController {
public:
    // Columns of a "#SWLIST" row of the result file, in order.
    enum HrfColumn {
        GUBUN, DB_ID, COMPANY, PRODUCT, VERSION, ORIGINAL_FILE, EXE_FILE, DISP_COMPANY,
        DISP_PRODUCT, PRICE, PATH, CREATE_DATE, SERIAL_NO, SW_TYPE, GRP_ID, GRP_NAME,
        GRP_SEQ, ETC, INSTALL_DATE, REG, WEB, LIC, HrfColumnCount
    };

    qint64 gubunTag() const { return m_gubunTag; }
    void setGubunTag(qint64 value) { m_gubunTag = value; }
    QString dbID() const { return d->dbID; }
    void setDbID(const QString& value) { d->dbID = value; }
    QString company() const { return d->company; }
    void setCompany(const QString& value) { d->company = value; }
    QString product() const { return d->product; }
    void setProduct(const QString& value) { d->product = value; }
    QString versions() const { return d->versions; }
    void setVersions(const QString& value) { d->versions = value; }
    QString originalFile() const { return d->originalFile; }
    void setOriginalFile(const QString& value) { d->originalFile = value; }
    QString exeFile() const { return d->exeFile; }
    void setExeFile(const QString& value) { d->exeFile = value; }
    QString dispCompany() const { return d->dispCompany; }
    void setDispCompany(const QString& value) { d->dispCompany = value; }
    QString dispProduct() const { return d->dispProduct; }
    void setDispProduct(const QString& value) { d->dispProduct = value; }
    QString price() const { return d->price; }
    void setPrice(const QString& value) { d->price = value; }
    QString path() const { return m_path; }
    void setPath(const QString& value) { m_path = value; }
    std::optional<QDateTime> createDate() const { return m_createDate; }
    void setCreateDate(const std::optional<QDateTime>& value) { m_createDate = value; }
    std::optional<QDateTime> lastUesdDate() const { return m_lastUesdDate; }
    void setLastUesdDate(const std::optional<QDateTime>& value) { m_lastUesdDate = value; }
    QString serialNo() const { return m_serialNo; }
    void setSerialNo(const QString& value) { m_serialNo = value; }
    QString swType() const { return d->swType; }
    void setSwType(const QString& value) { d->swType = value; }
    QString grpID() const { return d->grpID; }
    void setGrpID(const QString& value) { d->grpID = value; }
    QString grpName() const { return d->grpName; }
    void setGrpName(const QString& value) { d->grpName = value; }
    QString grpSeq() const { return d->grpSeq; }
    void setGrpSeq(const QString& value) { d->grpSeq = value; }
    QString etc() const { return d->etc; }
    void setEtc(const QString& value) { d->etc = value; }
    QString installDate() const { return d->installDate; }
    void setInstallDate(const QString& value) { d->installDate = value; }
    QString lic() const { return d->lic; }
    void setLic(const QString& value) { d->lic = value; }
    QString web() const { return d->web; }
    void setWeb(const QString& value) { d->web = value; }
    QString grade() const { return d->grade; }
    void setGrade(const QString& value) { d->grade = value; }

    // The 22 "#SWLIST" values of this record as the result window writes them back:
    // GUBUN in decimal, CREATE_DATE as "yyyy-MM-dd" only when the record has both a path
    // and a creation date, REG "-", every empty value "-", and no value holding a TAB,
    // CR, LF or other control character. Folding is the caller's.
    QStringList toHrfRecord() const;

    // The record that opening a result file builds from one "#SWLIST" row: GUBUN as
    // its leading integer, CREATE_DATE parsed as "yyyy-MM-dd" (local midnight), the
    // modification date of the entry at PATH (not followed as a link) as last-used
    // date; INSTALL_DATE and REG are not taken, the install date and grade stay empty.
    static PXResultController fromHrfRecord(const QStringList& values);
    // The records of all "#SWLIST" rows, in order, as `fromHrfRecord` builds them; equal
    // values of a column share one string (up to 8,192 distinct values a column). The
    // table is emptied afterwards (its rows share compact text blocks, freed together).
    // Stops early (answering what it has) when `stop` is set.
    static QList<PXResultController> takeHrfRecords(TableMulti& rows, const std::atomic<bool>* stop = nullptr);

    // The leading integer of a text: white space skipped, an optional sign, then
    // digits; 0 without digits, clamped to the 64-bit range.
    static qint64 integerValue(const QString& text);

private:
    // CREATE_DATE as a date at local midnight, none unless it is "yyyy-MM-dd".
    static std::optional<QDateTime> createDateOf(const QString& text);
    static PXResultController fromValues(const QStringList& values,
                                         const std::function<std::optional<QDateTime>(const QString&)>& createdOn);

    // The texts a product's rows have in common: records of one product share them
    // (copied on the first change), so a large result costs little more than its paths.
    struct Texts : QSharedData {
        QString dbID;
        QString company;
        QString product;
        QString versions;
        QString originalFile;
        QString exeFile;
        QString dispCompany;
        QString dispProduct;
        QString price;
        QString swType;
        QString grpID;
        QString grpName;
        QString grpSeq;
        QString etc;
        QString installDate;
        QString lic;
        QString web;
        QString grade;
    };
    static QSharedDataPointer<Texts> emptyTexts();
    struct TextsKey;

    qint64 m_gubunTag = 0;
    QSharedDataPointer<Texts> d = emptyTexts();
    QString m_path;
    QString m_serialNo;
    std::optional<QDateTime> m_createDate;
    std::optional<QDateTime> m_lastUesdDate;
};

// Lists of records move their elements by memory copy: inserting the checklist hits
// at the front of a long result list stays cheap.
Q_DECLARE_TYPEINFO(PXResultController, Q_RELOCATABLE_TYPE);
