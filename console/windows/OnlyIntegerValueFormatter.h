#pragma once
// Keeps a text field to whole numbers while it is edited (the employee count of an
// investigation result): an edit that would leave anything but an empty text or one
// integer is refused with a beep.
//
//     field->setValidator(new OnlyIntegerValueFormatter(field));
#include <QValidator>

class OnlyIntegerValueFormatter : public QValidator {
    Q_OBJECT
public:
    explicit OnlyIntegerValueFormatter(QObject* parent = nullptr);

    // The empty text, or the whole text one integer (leading white space and a sign
    // allowed, nothing after the number).
    static bool isPartialStringValid(const QString& partial);

    State validate(QString& input, int& pos) const override;
};
