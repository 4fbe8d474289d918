#pragma once
// One software row of a per-PC result in memory: what the inspection found, shown by
// the result window and written back into the result file. A plain value: copies are
// independent, so a list handed to another thread is never shared.
#include <QDateTime>
#include <QString>
#include <QList>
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
    QString dbID() const { return m_dbID; }
    void setDbID(const QString& value) { m_dbID = value; }
    QString company() const { return m_company; }
    void setCompany(const QString& value) { m_company = value; }
    QString product() const { return m_product; }
    void setProduct(const QString& value) { m_product = value; }
    QString versions() const { return m_versions; }
    void setVersions(const QString& value) { m_versions = value; }
    QString originalFile() const { return m_originalFile; }
    void setOriginalFile(const QString& value) { m_originalFile = value; }
    QString exeFile() const { return m_exeFile; }
    void setExeFile(const QString& value) { m_exeFile = value; }
    QString dispCompany() const { return m_dispCompany; }
    void setDispCompany(const QString& value) { m_dispCompany = value; }
    QString dispProduct() const { return m_dispProduct; }
    void setDispProduct(const QString& value) { m_dispProduct = value; }
    QString price() const { return m_price; }
    void setPrice(const QString& value) { m_price = value; }
    QString path() const { return m_path; }
    void setPath(const QString& value) { m_path = value; }
    std::optional<QDateTime> createDate() const { return m_createDate; }
    void setCreateDate(const std::optional<QDateTime>& value) { m_createDate = value; }
    std::optional<QDateTime> lastUesdDate() const { return m_lastUesdDate; }
    void setLastUesdDate(const std::optional<QDateTime>& value) { m_lastUesdDate = value; }
    QString serialNo() const { return m_serialNo; }
    void setSerialNo(const QString& value) { m_serialNo = value; }
    QString swType() const { return m_swType; }
    void setSwType(const QString& value) { m_swType = value; }
    QString grpID() const { return m_grpID; }
    void setGrpID(const QString& value) { m_grpID = value; }
    QString grpName() const { return m_grpName; }
    void setGrpName(const QString& value) { m_grpName = value; }
    QString grpSeq() const { return m_grpSeq; }
    void setGrpSeq(const QString& value) { m_grpSeq = value; }
    QString etc() const { return m_etc; }
    void setEtc(const QString& value) { m_etc = value; }
    QString installDate() const { return m_installDate; }
    void setInstallDate(const QString& value) { m_installDate = value; }
    QString lic() const { return m_lic; }
    void setLic(const QString& value) { m_lic = value; }
    QString web() const { return m_web; }
    void setWeb(const QString& value) { m_web = value; }
    QString grade() const { return m_grade; }
    void setGrade(const QString& value) { m_grade = value; }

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

    qint64 m_gubunTag = 0;
    QString m_dbID;
    QString m_company;
    QString m_product;
    QString m_versions;
    QString m_originalFile;
    QString m_exeFile;
    QString m_dispCompany;
    QString m_dispProduct;
    QString m_price;
    QString m_path;
    std::optional<QDateTime> m_createDate;
    std::optional<QDateTime> m_lastUesdDate;
    QString m_serialNo;
    QString m_swType;
    QString m_grpID;
    QString m_grpName;
    QString m_grpSeq;
    QString m_etc;
    QString m_installDate;
    QString m_lic;
    QString m_web;
    QString m_grade;
};

// Lists of records move their elements by memory copy: inserting the checklist hits
// at the front of a long result list stays cheap.
Q_DECLARE_TYPEINFO(PXResultController, Q_RELOCATABLE_TYPE);
