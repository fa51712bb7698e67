#include "options/changepasswordwindow.h"

#include "options/optionspassword.h"
#include "options/passwordbox.h"
#include "platform/layout.h"
#include "platform/dialogs.h"
#include "settings/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvane {

namespace {

QLineEdit *passwordRow(QWidget *window, const char *labelName, const QString &caption,
                       int labelTop, int labelWidth, const char *boxName, int boxTop)
{
    auto *label = new QLabel(caption, window);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(layout::rect(480, labelTop, labelWidth, 255));
    auto *box = new QLineEdit(window);
    box->setObjectName(QLatin1String(boxName));
    box->setMaxLength(ChangePasswordWindow::kMaxLength);
    maskWithStars(box);
    box->setGeometry(layout::rect(480, boxTop, 2415, 285));
    label->setBuddy(box);
    return box;
}

} // namespace

ChangePasswordWindow::ChangePasswordWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("changepasse"));
    // The windows' standard small font, which their layouts are drawn for.
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QString());
    setFixedSize(layout::size(3255, 4065));

    text1_ = passwordRow(this, "Label1", QStringLiteral("Ancien mot de passe :"), 480, 2415,
                         "Text1", 840);
    text2_ = passwordRow(this, "Label2", QStringLiteral("Nouveau mot de passe :"), 1440, 2415,
                         "Text2", 1800);
    text3_ = passwordRow(this, "Label3", QStringLiteral("Confirmer le nouveau mot de passe"),
                         2400, 2655, "Text3", 2760);

    // The font standing in for the windows' own may be wider than the one the
    // layout was drawn for: a caption then grows to hold its text, and the
    // window with it, keeping its margin on the right.
    const int margin = layout::px(3255 - 480 - 2655);
    int width = this->width();
    for (QLabel *label : findChildren<QLabel *>()) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text())
            + 2 * label->margin() + 1;
        if (needed > label->width())
            label->resize(needed, label->height());
        width = qMax(width, label->geometry().right() + 1 + margin);
    }
    setFixedWidth(width);

    command1_ = new QPushButton(QStringLiteral("ok"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(layout::rect(1440, 3480, 495, 375));

    setTabOrder(text1_, text2_);
    setTabOrder(text2_, text3_);
    setTabOrder(text3_, command1_);
    connect(command1_, &QPushButton::clicked, this, &ChangePasswordWindow::onOk);
    // Enter in any box presses "ok", as in the other windows.
    command1_->setDefault(true);
    for (QLineEdit *box : {text1_, text2_, text3_})
        connect(box, &QLineEdit::returnPressed, command1_, &QPushButton::click);
}

void ChangePasswordWindow::onOk()
{
    Dialogs &d = Dialogs::instance();
    if (!OptionsPassword::matches(text1_->text(), OptionsPassword::current())) {
        d.message(this, QStringLiteral("ancien mot de passe incorrect"));
        return;
    }
    if (text2_->text() != text3_->text()) {
        d.message(this, QStringLiteral("Deux saisies différentes !"));
        return;
    }
    if (text2_->text().isEmpty()) {
        d.message(this, QStringLiteral("Veuillez vérifier votre saisie"));
        return;
    }
    const QString digest = OptionsPassword::digest(text2_->text());
    if (digest.isEmpty())
        return; // no random source: keep the old password rather than store a weak one
    settings::setStoredPassword(digest);
    d.message(this, QStringLiteral("modification enregistrée"));
    hide();
    emit changed();
}

} // namespace orvane
