#pragma once
// The base information of an investigation result (its one "#BASEINFO" record) as the
// result form's controls hold it: the record built from the controls, the controls'
// values read from a record, the memo's packing, the telephone filter and the check
// that must pass before the result is saved. Widget-free, so all of it is tested
// headless.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace rstbase {

// The forms of investigation, in the order of the choice control's cells.
const QStringList& reguForms();
// The items the combo boxes offer: region, lead agency (the preferences offer the same
// two lists), sector and company classification.
const QStringList& regions();
const QStringList& leadAgencies();
const QStringList& sectors();
const QStringList& classifications();

// The cell of a REGU_FORM value; -1 for any other value (the chosen cell stays).
int reguFormCell(const QString& value);

// What the base-information controls hold.
struct BaseInfo {
    QString area;
    int reguFormCell = -1; // -1: no form of investigation chosen
    QString regulator;
    QDate date;
    QString leadAgency;
    QString sector;
    QString classification;
    QString companyName;
    QString identifierName;
    QString identifierPosition;
    QString identifierRank;
    QString pcCount;
    QString phone;
    QString address;
    QString email;
    QString memo;
    QString peopleCount;
};

// The 21 values of the record, in column order: every typed value through the field
// cleaner, an empty control as "", the columns this edition has no control for
// (REGU_HOST, CORP_NO, BUSI_NO, CEO_NAME, CEO_NO) as "-", the date as "yyyy-MM-dd",
// the memo packed. REGU_FORM is "" while no form is chosen.
QStringList record(const BaseInfo& info);

// The controls' values of a record. `reguFormCell` is -1 and `date` invalid where the
// record's value does not give one (the control then keeps what it shows).
BaseInfo fromRecord(const QStringList& record);

// MEMO: an e-mail line "<address>" first when there is an address, then the memo;
// every TAB becomes "<TAB>", every line break (LF, CR LF or CR) "<BR>", and any other
// control character a space, so the value never splits its record.
QString packMemo(const QString& email, const QString& memo);
struct Memo {
    QString email;
    QString memo;
};
// The reverse: "<TAB>" and "<BR>" back to TAB and LF; a first line "<address>" whose
// first ">" is its last character gives the e-mail, the rest the memo.
Memo unpackMemo(const QString& value);

// The telephone field keeps its decimal digits only, at most 11 of them.
QString filterPhone(const QString& text);

// The save check: the first condition that fails, in the order the checks run.
enum class Check {
    ReguForm,
    Area,
    Regulator,
    Sector,
    Classification,
    PeopleCount,
    CompanyName,
    IdentifierName,
    IdentifierPosition,
    IdentifierRank,
    Phone,
    Address,
};
struct Missing {
    Check check;
    QString message;
};
std::optional<Missing> firstMissing(const BaseInfo& info);

} // namespace rstbase
