#pragma once

class QLineEdit;

// Letters typed or pasted into the edit become capitals as they come; the cursor stays where
// it was. For edits whose text goes to the camera as hexadecimal or as a raw message.
void KeepTypedLettersCapital(QLineEdit* edit);
