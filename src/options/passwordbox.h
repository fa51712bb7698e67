#pragma once

#include <QLineEdit>

namespace orvane {

// Password boxes of the options windows show every typed character as "*".
inline void maskWithStars(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

} // namespace orvane
