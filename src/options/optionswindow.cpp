#include "options/optionswindow.h"

#include "app/mainwindow.h"
#include "app/statusbar.h"
#include "options/passwordbox.h"
#include "platform/layout.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvane {

namespace {

const QString kApp = QStringLiteral("option");

// A page button whose caption wraps onto a second line when it is wider
// than the button; its text stays the caption.
class PageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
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

const QList<OptionsWindow::FlagBox> &OptionsWindow::flags()
{
    static const QList<FlagBox> list = {
        {"optionimage", "Check1"},        {"nomfeuillepret", "Check2"},
        {"nomfeuilleretour", "Check3"},   {"nomfeuillelocation", "Check8"},
        {"nomfeuillevente", "Check9"},    {"affichepret", "Check4"},
        {"afficheretour", "Check5"},      {"afficheappels", "Check7"},
        {"nomappels", "Check6"},          {"nomlocation", "Check10"},
        {"nomvente", "Check11"},          {"status", "Check15"},
    };
    return list;
}

OptionsWindow::OptionsWindow(MainWindow *mainWindow, SheetImage sheetImage, QWidget *owner)
    : QWidget(owner, Qt::Window), mainWindow_(mainWindow), sheetImage_(std::move(sheetImage))
{
    setObjectName(QStringLiteral("optionorvane"));
    // The windows' standard small font, which their layouts are drawn for.
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QStringLiteral("options Orvane v3.00"));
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
    line->setGeometry(layout::px(120), layout::px(1560) - 1, layout::px(5760 - 120), 3);

    // Page "Général".
    addCheckRow(&general_, "Check1", "Label1", QStringLiteral("Image de fond d'écran"), 1920);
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

    auto *ok = addButton("Command1", QStringLiteral("ok"), 5400, 5400, 495, 375);

    // Boxes whose flag is neither 0 nor 1 keep these first states.
    for (const char *name : {"Check5", "Check7", "Check8", "Check9", "Check10", "Check11"})
        box(name)->setChecked(true);

    for (QWidget *w : general_ + service_ + trade_)
        w->hide();

    connect(general, &QPushButton::clicked, this, [this] { showPage(Page::General); });
    connect(service, &QPushButton::clicked, this, [this] { showPage(Page::Service); });
    connect(trade, &QPushButton::clicked, this, [this] { showPage(Page::Trade); });
    connect(ok, &QPushButton::clicked, this, &OptionsWindow::onOk);
    connect(findChild<QPushButton *>(QStringLiteral("changer")), &QPushButton::clicked, this,
            &OptionsWindow::choosePicture);
    connect(findChild<QPushButton *>(QStringLiteral("Command3")), &QPushButton::clicked, this,
            [this] { chooseDatabase(false); });
    connect(findChild<QPushButton *>(QStringLiteral("Command4")), &QPushButton::clicked, this,
            [this] { chooseDatabase(true); });
    connect(findChild<QPushButton *>(QStringLiteral("Command2")), &QPushButton::clicked, this,
            &OptionsWindow::changePasswordRequested);
}

QCheckBox *OptionsWindow::box(const char *name) const
{
    return findChild<QCheckBox *>(QLatin1String(name));
}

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

QPushButton *OptionsWindow::addButton(const char *name, const QString &caption, int left, int top,
                                      int width, int height, bool wraps)
{
    QPushButton *b = wraps ? new PageButton(caption, this) : new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(layout::rect(left, top, width, height));
    return b;
}

QLabel *OptionsWindow::addLabel(const char *name, const QString &caption, int top, int width)
{
    auto *l = new QLabel(caption, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(layout::rect(1440, top, width, 255));
    return l;
}

void OptionsWindow::loadFlags()
{
    for (const FlagBox &f : flags()) {
        switch (SettingsStore::ReadFlag(QLatin1String(f.key), 1)) {
        case Flag::On: box(f.box)->setChecked(true); break;
        case Flag::Off: box(f.box)->setChecked(false); break;
        case Flag::Neither: break;
        }
    }
}

void OptionsWindow::showPage(Page page)
{
    for (QWidget *w : general_)
        w->setVisible(page == Page::General);
    for (QWidget *w : service_)
        w->setVisible(page == Page::Service);
    for (QWidget *w : trade_)
        w->setVisible(page == Page::Trade);
}

void OptionsWindow::onOk()
{
    for (const FlagBox &f : flags()) {
        SettingsStore::SaveSetting(kApp, kApp, QLatin1String(f.key),
                                   box(f.box)->isChecked() ? QStringLiteral("1")
                                                           : QStringLiteral("0"));
    }

    static const struct {
        const char *control;
        const char *box;
    } shown[] = {
        {"Command2", "Check4"}, {"Command3", "Check5"}, {"Gestionappels", "Check7"},
        {"location", "Check10"}, {"vente", "Check11"},
    };
    if (mainWindow_) {
        for (const auto &s : shown) {
            if (QWidget *button = mainWindow_->toolButton(QLatin1String(s.control)))
                button->setVisible(box(s.box)->isChecked());
        }
        if (QWidget *bar = mainWindow_->statusBarWidget())
            bar->setVisible(box("Check15")->isChecked());
    }

    applyImageFlag(box("Check1")->isChecked());
    hide();
}

void OptionsWindow::applyImageFlag(bool ticked)
{
    bool isNumber = false;
    int page = SettingsStore::GetSetting(QStringLiteral("pageencours"), QStringLiteral("pgcours"),
                                         QStringLiteral("page"))
                   .trimmed()
                   .toInt(&isNumber);
    if (!isNumber)
        page = 0;
    const QString picture = SettingsStore::GetSetting(kApp, kApp, QStringLiteral("cheminimage"),
                                                      paths::pictureOk());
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
    QString chosen;
    if (Dialogs::instance().openFile(this, QString(), filters, 1, QString(), &chosen)
        && !chosen.isEmpty()) {
        SettingsStore::SaveSetting(kApp, kApp, QStringLiteral("cheminimage"), chosen);
        return;
    }
    // Cancelled: the stored path stays; with none stored, the built-in one
    // is stored.
    const QString key = QStringLiteral("cheminimage");
    SettingsStore::SaveSetting(kApp, kApp, key,
                               SettingsStore::GetSetting(kApp, kApp, key, paths::pictureChooser()));
}

void OptionsWindow::chooseDatabase(bool trade)
{
    const QStringList filters = {
        QStringLiteral("Tous les fichiers (*.*)"),
        QStringLiteral("fichiers Access(*.mdb)"),
        trade ? QStringLiteral("Base Orvane B v3.00(orvane2001v3b.mdb)")
              : QStringLiteral("Base Orvane v3.00(orvane2001v3.mdb)"),
    };
    QString chosen;
    if (!Dialogs::instance().openFile(this, QString(), filters, 2, QString(), &chosen)
        || chosen.isEmpty())
        return;
    SettingsStore::SaveSetting(kApp, kApp, trade ? QStringLiteral("cheminbaseb")
                                                 : QStringLiteral("cheminbase"),
                               chosen);
}

} // namespace orvane
