#pragma once
// The further printable pages of an investigation result, which the print window's type
// list does not offer: the inspection confirmation sheet, users by software (all or a
// chosen few), the two statements and the evidence-image reports.
#include "console/ReportPage.h"

#include <QSize>

#include <functional>
#include <optional>

namespace reportpages {

// "SW 점검결과 확인표": boxes 1 to 8 are the columns 번호, SW명, 저작사, 설치, 정품, 복제,
// 소비자가 (price and amount), 비고; box 7 also names the file "(소비자가포함)" and adds
// the price note; box 9 adds the investigator's signature row. Non-commercial programs
// are left out.
Page confirmationSheet(const Tables& tables, const CheckStates& boxes);

// "SW별 사용자현황": one table per program with the PCs that have it. Boxes 1 to 6:
// 유형 (unticked: non-commercial programs are left out), SW명, 저작사, 제품시리얼,
// 회사(부서)명, 사용자.
Page usersBySoftware(const Tables& tables, const CheckStates& boxes);

// "선택적 SW별 사용자현황": the same for the programs `tables.software` holds (the
// programs chosen in the software picker), without column switches.
Page usersOfSelectedSoftware(const Tables& tables);

// "진술서" (or, as `withPcCount`, "진술서2", which also states the number of PCs). Box 1
// adds the investigator's signature line.
Page statement(const Tables& tables, const CheckStates& boxes, bool withPcCount);

// The parts of an evidence image's file name ("회사_사용자_PC_프로그램.jpg"), split at
// "_": a part the name lacks is empty.
QString namePart(const QString& fileName, int part);
// The fourth part without its extension: the program.
QString programPart(const QString& fileName);

// "수사보고서.html" of the image picker: one landscape sheet per image (paths relative to
// the page's folder, in the order given), numbered from 001; `regulator` (when given)
// adds the investigator's name to each sheet.
Page investigationReport(const QStringList& images, const std::optional<QString>& regulator);

// The scaled variant of "수사보고서.html": each image 1035 pixels wide, or 620 high when
// it would be taller than that, with the company, user and program in text boxes.
// `images` are every image of the folder (relative paths, ascending); each PC's are
// those whose path begins with its "company_user" key. `sizeOf` gives an image's size
// in pixels (invalid when unknown).
Page scaledInvestigationReport(const Tables& tables, const QStringList& images,
                               const std::function<QSize(const QString&)>& sizeOf);

} // namespace reportpages
