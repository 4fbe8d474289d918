/*
 * Accepts or refuses an edit by the console's integer rule.
 */
#include "console/windows/OnlyIntegerValueFormatter.h"

#include "console/NumberText.h"

#include <QApplication>

OnlyIntegerValueFormatter::OnlyIntegerValueFormatter(QObject* parent) : QValidator(parent) {}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString& partial)
{
    return numbertext::isPartialIntegerValid(partial);
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int& pos) const
{
    (void)pos;
    // Intermediate is never answered: QLineEdit drops an Invalid edit and keeps the former text.
    if (isPartialStringValid(input))
        return Acceptable;
    QApplication::beep();
    return Invalid;
}
