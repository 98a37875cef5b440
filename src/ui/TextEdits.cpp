/*
 * Uppercases what the operator types into a line edit and keeps the cursor; setText inside the
 * handler emits no further textEdited.
 */
#include "ui/TextEdits.h"

#include <QLineEdit>

void KeepTypedLettersCapital(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}
