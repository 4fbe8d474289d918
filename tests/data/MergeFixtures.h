#pragma once
// Per-PC results for the merge tests, written as readable section text: three PCs
// (two brand PCs, one assembled PC) with operating-system rows, row kinds "2", "9" and
// "99", the same program twice on one PC and Korean display names.
#include "ResultFiles.h"

#include <QString>
#include <QStringList>

namespace mergefixtures {

inline QString hrfText(const QString& user, const QStringList& software)
{
    QString text = QStringLiteral("#HEADER_START\nScrutor2018.5|20240501_101010|20240401000000\n#HEADER_END\n"
                                  "#USERINFO_START\n");
    if (!user.isEmpty())
        text += user + QLatin1Char('\n');
    text += QStringLiteral("#USERINFO_END\n#SWLIST_START\n");
    for (const QString& row : software)
        text += row + QLatin1Char('\n');
    return text + QStringLiteral("#SWLIST_END\n");
}

// Columns: GUBUN DB_ID COMPANY PRODUCT VERSION ORIGINAL_FILE EXE_FILE DISP_COMPANY
// DISP_PRODUCT PRICE PATH CREATE_DATE SERIAL_NO SW_TYPE GRP_ID GRP_NAME GRP_SEQ ETC
// INSTALL_DATE REG WEB LIC.
inline const QString kUserA = QStringLiteral("영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7");
inline const QStringList kRowsA{
    QStringLiteral("1|100|Apple|macOS|13.4|-|-|애플|맥OS|0|/|2023-01-01|SN-A|1|-|-|-|OS|2023-01-01|-|-|-"),
    QStringLiteral("1|200|Hancom|Hangul|12.0|Hwp.app|Hwp|한컴|한글 2022|150000|/Applications/Hwp.app|2023-02-01|-|0|G1|워드|1|-|2023-02-02|Y|-|-"),
    QStringLiteral("2|0|Bar Inc|Foo|1.0|Foo.app|Foo|Bar Inc|Foo|0|/Applications/Foo.app|2023-03-01|-|2|Foo|Foo.app|1.0|-|2023-03-02|-|-|-"),
    QStringLiteral("99|0|Hidden|Helper|1|Helper.app|Helper|Hidden|Helper|0|/Library/Helper.app|2023-04-01|-|-|-|-|-|-|2023-04-02|-|-|-"),
    QStringLiteral("1|200|Hancom|Hangul|12.0|Hwp.app|Hwp|한컴|한글 2022|150000|/Users/kim/Hwp.app|2023-02-05|-|0|G1|워드|1|-|2023-02-06|Y|-|-"),
};
inline const QString kUserB = QStringLiteral("개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1");
inline const QStringList kRowsB{
    QStringLiteral("1|100|Apple|macOS|14.0|-|-|애플|맥OS|0|/|2023-06-01|SN-B|1|-|-|-|OS|2023-06-01|-|-|-"),
    QStringLiteral("2|0|Bar Inc|Foo|1.1|Foo.app|Foo|Bar Inc|Foo|0|/Applications/Foo.app|2023-06-02|-|2|Foo|Foo.app|1.1|-|2023-06-03|-|-|-"),
    QStringLiteral("9|500|Bar Inc|Foo Font|1.0|Foo.ttf|Foo.ttf|Bar Inc|Foo|0|/Library/Fonts/Foo.ttf|2023-06-04|-|1|-|-|-|-|2023-06-05|-|-|-"),
    QStringLiteral("2|0|Zed|Zapp|2.0|Zapp.app|Zapp|Zed|Zapp|0|/Applications/Zapp.app|2023-06-06|-|2|Zapp|Zapp.app|2.0|-|2023-06-07|-|-|-"),
};
inline const QString kUserC = QStringLiteral("총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5");
inline const QStringList kRowsC{
    QStringLiteral("1|100|Apple|macOS|12.7|-|-|애플|맥OS|0|/|2023-07-01|SN-C|1|-|-|-|OS|2023-07-01|-|-|-"),
    QStringLiteral("1|200|Hancom|Hangul|12.0|Hwp.app|Hwp|한컴|한글 2022|150000|/Applications/Hwp.app|2023-07-02|-|0|G1|워드|1|-|2023-07-03|Y|-|-"),
    QStringLiteral("2|0|Zed|Zapp|2.1|Zapp.app|Zapp|Zed|Zapp|0|/Applications/Zapp.app|2023-07-04|-|2|Zapp|Zapp.app|2.1|-|2023-07-05|-|-|-"),
};

} // namespace mergefixtures
