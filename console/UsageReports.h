#pragma once
// The two usage reports the print window offers: usage by software ("SW별 사용현황":
// one row per program with totals and the genuine and copied shares) and usage by PC
// ("PC별 사용현황": one table per PC, each PC on a new sheet, and a grand total). Both
// end with the red line saying they may not serve as evidence.
#include "console/ReportPage.h"

#include <functional>

namespace reportpages {

// Boxes 1 to 9: 순번, 유형, SW명, 저작사, 설치, 정품, 복제, 소비자가 (price and amount), 비고.
Page usageBySoftware(const Tables& tables, const CheckStates& boxes);
// Boxes 1 to 7: 회사(부서)명, 사용자, 유형, SW명, 저작사, 제품시리얼, 소비자가.
Page usageByPc(const Tables& tables, const CheckStates& boxes);
// The same; `partDone`, when given, is called with the page so far each time a part of it (one
// PC, up to its page break) is complete, so the page can be shown while it is built;
// when it answers false the build stops there (the page is then unfinished). It may let
// go of the text before the last page break (moving textFrom on): the build goes on
// after what is left.
Page usageByPc(const Tables& tables, const CheckStates& boxes, const std::function<bool(Page&)>& partDone);

} // namespace reportpages
