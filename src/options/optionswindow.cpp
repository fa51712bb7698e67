/*
 * Builds the options window as one fixed-size surface whose four pages are widget lists, all
 * created up front and hidden. The page buttons show one list at a time. loadFlags copies the
 * stored display flags and mail addresses into the boxes. "ok" checks the addresses, stores flags
 * and addresses, hands the new flag states to the applyDisplay callback and applies the image flag
 * to the active sheet. The other buttons store a chosen picture or database path at once, or emit
 * changePasswordRequested.
 */
#include "options/optionswindow.h"

#include "platform/layout.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvane {

namespace {

// A page button whose caption wraps onto a second line when it is wider
// than the button; its text stays the caption.
class PageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Draws the button frame with the caption removed, then paints the caption word-wrapped within
    // a 4 by 2 pixel inset, so text() still returns the full caption.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

} // namespace

// Pairs each display flag with the object name of its check box. loadFlags, onOk and the
// applyDisplay lookup all walk this one list, so a flag absent here is neither loaded, stored nor
// applied.
const QList<OptionsWindow::FlagBox> &OptionsWindow::flags()
{
    using F = settings::DisplayFlag;
    static const QList<FlagBox> list = {
        {F::Image, "Check1"},        {F::LoanTitle, "Check2"},    {F::ReturnTitle, "Check3"},
        {F::RentalTitle, "Check8"},  {F::SaleTitle, "Check9"},    {F::LoanButton, "Check4"},
        {F::ReturnButton, "Check5"}, {F::CallsButton, "Check7"},  {F::CallsTitle, "Check6"},
        {F::RentalButton, "Check10"}, {F::SaleButton, "Check11"}, {F::StatusBar, "Check15"},
    };
    return list;
}

OptionsWindow::OptionsWindow(ApplyDisplay applyDisplay, SheetImage sheetImage, QWidget *owner)
    : QWidget(owner, Qt::Window), applyDisplay_(std::move(applyDisplay)),
      sheetImage_(std::move(sheetImage))
{
    setObjectName(QStringLiteral("optionorvane"));
    // The windows' standard small font, which their layouts are drawn for.
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QStringLiteral("options Orvane v3.00"));
    // Sizes and positions go through the layout helpers, which convert the layout's own units to
    // pixels.
    setFixedSize(layout::size(6000, 5880));

    auto *general = addButton("optiongeneral", QStringLiteral("Général"), 240, 480, 1575, 615, true);
    auto *service = addButton("option1", QStringLiteral("Retour - Prêt - Gestion des Appels"),
                              2160, 480, 1575, 615, true);
    auto *trade = addButton("option2", QStringLiteral("Location - Vente"), 4080, 480, 1575, 615,
                            true);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The divider is placed in pixels: 3 pixels high starting one pixel above the converted top,
    // so the line sits centred on it.
    line->setGeometry(layout::px(120), layout::px(1560) - 1, layout::px(5760 - 120), 3);

    // Page "Général".
    addCheckRow(&general_, "Check1", "Label1", QStringLiteral("Image de fond d'écran"), 1920);
    // The button named changer picks the background picture (see choosePicture); Command2 is the
    // one that emits changePasswordRequested.
    general_ << addButton("changer", QStringLiteral("Changer"), 3840, 2280, 975, 375);
    general_ << addLabel("label12", QStringLiteral("Changer le mot de passe"), 2880, 2295);
    general_ << addButton("Command2", QStringLiteral("Changer"), 3840, 3120, 975, 375);
    general_ << addLabel("Label13", QStringLiteral("Ouvrir la base de données appels-pret-retour"),
                         3720, 4335);
    general_ << addButton("Command3", QStringLiteral("Ouvrir"), 3840, 4080, 975, 375);
    general_ << addLabel("Label14", QStringLiteral("Ouvrir la base de données location- vente"),
                         4560, 4335);
    general_ << addButton("Command4", QStringLiteral("Ouvrir"), 3840, 4920, 975, 375);
    addCheckRow(&general_, "Check15", "Label15", QStringLiteral("Affichage de la barre de status"),
                5400);

    // Page "Retour - Prêt - Gestion des Appels".
    addCheckRow(&service_, "Check2", "Label2", QStringLiteral("Nom de la feuille de prêt"), 1920);
    addCheckRow(&service_, "Check3", "Label3", QStringLiteral("Nom de la feuille de retour"), 2400);
    addCheckRow(&service_, "Check6", "Label6", QStringLiteral("Nom de la feuille des appels"), 2880);
    addCheckRow(&service_, "Check4", "Label4", QStringLiteral("Utilisation de la feuille de prêt"),
                3360);
    addCheckRow(&service_, "Check5", "Label5",
                QStringLiteral("Utilisation de la feuille de retour"), 3840);
    addCheckRow(&service_, "Check7", "Label7",
                QStringLiteral("Utilisation de la feuille des appels"), 4320);

    // Page "Location - Vente".
    addCheckRow(&trade_, "Check8", "Label8", QStringLiteral("Nom de la feuille de location"), 1920);
    addCheckRow(&trade_, "Check9", "Label9", QStringLiteral("nom de la feuille de vente"), 2400);
    addCheckRow(&trade_, "Check10", "Label10",
                QStringLiteral("Utilisation de la feuile de location"), 2880);
    addCheckRow(&trade_, "Check11", "Label11", QStringLiteral("Utilisation de la feuille de vente"),
                3360);

    // Page "E-mail", opened by its own button in the free corner left of
    // the rows.
    auto *mail = addButton("optionmail", QStringLiteral("E-mail"), 120, 5400, 900, 375);
    // addAddressRow adds both the label and the box to mail_ itself, so the mail page needs no
    // list argument here.
    commercial_ = addAddressRow("mailcommercial", "LabelMail1",
                                QStringLiteral("Adresse e-mail du service commercial :"), 1920);
    manager_ = addAddressRow("mailresponsable", "LabelMail2",
                             QStringLiteral("Adresse e-mail du responsable des appels :"), 2880);

    // "ok" and the four page buttons are in no page list, so they stay visible whichever page is
    // shown.
    auto *ok = addButton("Command1", QStringLiteral("ok"), 5400, 5400, 495, 375);

    // Boxes whose flag is neither 0 nor 1 keep these first states.
    for (const char *name : {"Check5", "Check7", "Check8", "Check9", "Check10", "Check11"})
        box(name)->setChecked(true);

    // All pages start hidden, so only the page buttons, the divider and "ok" show until a page
    // button is pressed.
    for (QWidget *w : general_ + service_ + trade_ + mail_)
        w->hide();

    connect(general, &QPushButton::clicked, this, [this] { showPage(Page::General); });
    connect(service, &QPushButton::clicked, this, [this] { showPage(Page::Service); });
    connect(trade, &QPushButton::clicked, this, [this] { showPage(Page::Trade); });
    connect(mail, &QPushButton::clicked, this, [this] { showPage(Page::Mail); });
    connect(ok, &QPushButton::clicked, this, &OptionsWindow::onOk);
    // These lookups rely on the object names given in addButton above; findChild finds nothing
    // under any other name.
    connect(findChild<QPushButton *>(QStringLiteral("changer")), &QPushButton::clicked, this,
            &OptionsWindow::choosePicture);
    connect(findChild<QPushButton *>(QStringLiteral("Command3")), &QPushButton::clicked, this,
            [this] { chooseDatabase(false); });
    connect(findChild<QPushButton *>(QStringLiteral("Command4")), &QPushButton::clicked, this,
            [this] { chooseDatabase(true); });
    connect(findChild<QPushButton *>(QStringLiteral("Command2")), &QPushButton::clicked, this,
            &OptionsWindow::changePasswordRequested);
}

// Returns null when no check box carries that name, so every name passed here must be one given to
// addCheckRow.
QCheckBox *OptionsWindow::box(const char *name) const
{
    return findChild<QCheckBox *>(QLatin1String(name));
}

// The box has no text of its own, so the caption also becomes its accessible name. The label,
// placed to its right by addLabel, is its buddy.
void OptionsWindow::addCheckRow(QList<QWidget *> *page, const char *checkName,
                                const char *labelName, const QString &caption, int top)
{
    auto *check = new QCheckBox(this);
    check->setObjectName(QLatin1String(checkName));
    check->setAccessibleName(caption);
    check->setGeometry(layout::rect(1080, top, 255, 255));
    QLabel *label = addLabel(labelName, caption, top, 4335);
    label->setBuddy(check);
    *page << check << label;
}

QLineEdit *OptionsWindow::addAddressRow(const char *boxName, const char *labelName,
                                        const QString &caption, int top)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(layout::rect(1080, top, 4695, 255));
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(boxName));
    edit->setMaxLength(254);
    edit->setGeometry(layout::rect(1080, top + 360, 4695, 285));
    label->setBuddy(edit);
    mail_ << label << edit;
    return edit;
}

QPushButton *OptionsWindow::addButton(const char *name, const QString &caption, int left, int top,
                                      int width, int height, bool wraps)
{
    // Only the three page buttons pass wraps; all other buttons are plain QPushButtons.
    QPushButton *b = wraps ? new PageButton(caption, this) : new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(layout::rect(left, top, width, height));
    return b;
}

QLabel *OptionsWindow::addLabel(const char *name, const QString &caption, int top, int width)
{
    auto *l = new QLabel(caption, this);
    l->setObjectName(QLatin1String(name));
    // All labels share left 1440 and height 255; only top and width vary.
    l->setGeometry(layout::rect(1440, top, width, 255));
    return l;
}

// A Neither result leaves the box as it was, which may be a state from an earlier showing of this
// same window rather than the constructor's.
void OptionsWindow::loadFlags()
{
    for (const FlagBox &f : flags()) {
        switch (settings::readFlag(f.flag, 1)) {
        case Flag::On: box(f.box)->setChecked(true); break;
        case Flag::Off: box(f.box)->setChecked(false); break;
        case Flag::Neither: break;
        }
    }
    commercial_->setText(settings::commercialAddress());
    manager_->setText(settings::managerAddress());
}

// Every widget of every list is set on each call, so exactly one page is visible afterwards;
// widgets in no list are left alone.
void OptionsWindow::showPage(Page page)
{
    for (QWidget *w : general_)
        w->setVisible(page == Page::General);
    for (QWidget *w : service_)
        w->setVisible(page == Page::Service);
    for (QWidget *w : trade_)
        w->setVisible(page == Page::Trade);
    for (QWidget *w : mail_)
        w->setVisible(page == Page::Mail);
}

// Each address is trimmed and an empty one passes. The first bad one switches to the mail page,
// shows its message and takes focus, and any later row is not checked.
bool OptionsWindow::recipientsLookRight()
{
    const struct {
        QLineEdit *box;
        const char *message;
    } rows[] = {
        {commercial_, "L'adresse e-mail du service commercial n'est pas valide"},
        {manager_, "L'adresse e-mail du responsable des appels n'est pas valide"},
    };
    for (const auto &r : rows) {
        const QString address = r.box->text().trimmed();
        if (!address.isEmpty() && !settings::looksLikeMailAddress(address)) {
            showPage(Page::Mail);
            Dialogs::instance().message(this, QString::fromUtf8(r.message));
            r.box->setFocus();
            return false;
        }
    }
    return true;
}

void OptionsWindow::onOk()
{
    // A bad address returns before anything is stored or applied.
    if (!recipientsLookRight())
        return;
    for (const FlagBox &f : flags())
        settings::storeFlag(f.flag, box(f.box)->isChecked());
    settings::setCommercialAddress(commercial_->text().trimmed());
    settings::setManagerAddress(manager_->text().trimmed());

    if (applyDisplay_) {
        // The callback receives a lookup from flag to its box's current state; flags absent from
        // flags() answer Neither.
        applyDisplay_([this](settings::DisplayFlag flag) {
            for (const FlagBox &f : flags()) {
                if (f.flag == flag)
                    return box(f.box)->isChecked() ? Flag::On : Flag::Off;
            }
            return Flag::Neither;
        });
    }

    // The image flag is applied here, outside applyDisplay, and only to the active sheet's image
    // element.
    applyImageFlag(box("Check1")->isChecked());
    hide();
}

void OptionsWindow::applyImageFlag(bool ticked)
{
    // With no active sheet stored, sheet 0 is assumed. Only sheets 0 and 1 are handled, so for
    // example an active sheet 3 returns with nothing changed.
    const int page = settings::activeSheet(false).value_or(0);
    const QString picture = settings::picturePath(paths::pictureOk());
    if ((page != 0 && page != 1) || !sheetImage_)
        return;
    QWidget *image = sheetImage_(page);
    if (!image)
        return;
    if (!ticked) {
        image->hide();
        return;
    }
    // Loading leaves the element's visibility alone; a picture that does not
    // load leaves the element as it was.
    QPixmap pixmap;
    if (!pixmap.load(picture))
        return;
    // Only a QLabel receives the pixmap; an image element of any other type is left as it is.
    if (auto *label = qobject_cast<QLabel *>(image))
        label->setPixmap(pixmap);
}

void OptionsWindow::choosePicture()
{
    const QStringList filters = {
        QStringLiteral("Tous les fichiers (*.*)"),
        QStringLiteral("Fichiers jpg(*.jpg)"),
        QStringLiteral("Fichiers Bitmap (*.bmp)"),
    };
    // The dialog opens in the folder of the picture it replaces.
    const QString current = settings::picturePath(paths::pictureChooser());
    QString chosen;
    // An empty chosen path is treated like a cancel.
    if (Dialogs::instance().openFile(this, QString(), filters, 1, paths::builtin(current), &chosen)
        && !chosen.isEmpty()) {
        settings::setPicturePath(chosen);
        return;
    }
    // Cancelled: the stored path stays; with none stored, the built-in one
    // is stored.
    settings::setPicturePath(current);
}

// Only a non-empty chosen path is stored, to the trade or the service setting. A cancel stores
// nothing, unlike choosePicture, which always stores a path.
void OptionsWindow::chooseDatabase(bool trade)
{
    const QStringList filters = {
        QStringLiteral("Tous les fichiers (*.*)"),
        QStringLiteral("fichiers Access(*.mdb)"),
        trade ? QStringLiteral("Base Orvane B v3.00(orvane2001v3b.mdb)")
              : QStringLiteral("Base Orvane v3.00(orvane2001v3.mdb)"),
    };
    // The dialog opens in the folder of the database it replaces.
    QString current = trade ? settings::tradePath() : settings::servicePath();
    // With no stored path, the dialog starts from the built-in database for that side.
    if (current.isEmpty())
        current = trade ? paths::tradeDatabase() : paths::serviceDatabase();
    QString chosen;
    if (!Dialogs::instance().openFile(this, QString(), filters, 2, paths::builtin(current), &chosen)
        || chosen.isEmpty())
        return;
    if (trade)
        settings::setTradePath(chosen);
    else
        settings::setServicePath(chosen);
}

} // namespace orvane
