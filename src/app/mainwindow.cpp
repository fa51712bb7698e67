/*
 * Builds the single main window: a multiple-document area as central widget, a toolbar of push
 * buttons placed from a twip table, three menus and the status bar, and keeps the last constructed
 * window in a guarded static pointer for instance(). Buttons and menu items are later found by
 * objectName, which is how features attach their work after construction. Quitting runs through
 * one static path shared by the quit button, the quit menu item and the close event: unsaved
 * typing on existing sheets is settled first, then either the replaceable quit action or an
 * immediate exit of the event loop runs.
 */
#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/features.h"
#include "app/statusbar.h"
#include "data/recordsource.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "sheets/writeguard.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

namespace orvane {

namespace {

QPointer<MainWindow> &current()
{
    // QPointer clears itself when the window is destroyed, so instance() gives nullptr rather than
    // a dangling pointer after deletion.
    static QPointer<MainWindow> window;
    return window;
}

// One toolbar button; name is the objectName features look it up by, caption the visible text.
struct ToolButtonSpec {
    const char *name;
    const char *caption;
    const char *tooltip;
    int left;   // twips from the toolbar's left edge
    int width;  // twips
};

// The toolbar, left to right (also the tab order).
const ToolButtonSpec kToolButtons[] = {
    {"quitter", "Quitter", "Quitter le programme", 120, 615},
    {"Command2", "Prêt", "accès à la feuille de prêt", 960, 735},
    {"Command3", "Retour", "accès à la feuille de retour", 1680, 735},
    {"Gestionappels", "Appels", "Gestions des appels téléphoniques", 2400, 735},
    {"location", "Location", "location de matériel", 3120, 855},
    {"vente", "Vente", "Vente de matériel", 3960, 735},
    {"Command4", "Voir", "Accéder à toute la base, Cliquer ici avant chaque saisie", 5040, 855},
    {"Command1", "Nouveau", "Nouvelle entrée", 6240, 855},
    {"Command5", "Effacer", "Supprimer l'enregistrement en cours", 7080, 855},
    {"Command6", "Enregistrer", "Enregistrer la saisie", 7920, 975},
    {"Command7", "Rechercher", "Recherche d'un client par son nom", 8880, 1095},
    {"Command8", "En Cours", "Recherche des matériels non retournés", 9960, 855},
    {"mail", "@", "Envoyer un email au service concerné", 10800, 735},
};

// Vertical layout of the toolbar strip: buttons start 120 twips down and are 495 tall, leaving 630
// - 120 - 495 = 15 twips below them.
const int kToolbarHeight = 630;   // twips
const int kButtonTop = 120;       // twips
const int kButtonHeight = 495;    // twips
const int kClientWidth = 11595;   // twips
const int kClientHeight = 7065;   // twips

} // namespace

const QStringList &MainWindow::toolButtonNames()
{
    // Built once, on first call, from the table; the list keeps table order, which is the
    // left-to-right order.
    static const QStringList names = [] {
        QStringList list;
        for (const ToolButtonSpec &spec : kToolButtons)
            list << QString::fromUtf8(spec.name);
        return list;
    }();
    return names;
}

MainWindow *MainWindow::create()
{
    // Features are installed only after the constructor has finished, so every button and menu
    // item they look up already exists.
    auto *window = new MainWindow;
    installFeatures(*window);
    return window;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), mdiArea_(new QMdiArea(this)), statusBar_(new StatusBar(this))
{
    setObjectName(QStringLiteral("parent"));
    setWindowTitle(QStringLiteral("Orvane Pro"));
    setContextMenuPolicy(Qt::NoContextMenu);

    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);
    buildToolBar();
    buildMenus();
    // The constructor already created the bar, so statusBarWidget() is valid before this hands it
    // to the window.
    setStatusBar(statusBar_);

    // The client area below the menu bar is 11595 by 7065 twips.
    resize(layout::px(kClientWidth), layout::px(kClientHeight) + menuBar()->sizeHint().height());

    // A second MainWindow would replace the pointer, so instance() names the most recently
    // constructed one.
    current() = this;
}

MainWindow::~MainWindow()
{
    // The About window is a top-level window of its own; it goes with the
    // main window.
    delete about_.data();
}

MainWindow *MainWindow::instance()
{
    return current().data();
}

void MainWindow::buildToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("Toolbar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    // Hiding the toggle action keeps the toolbar out of any menu that would let the user hide it.
    toolBar_->toggleViewAction()->setVisible(false);
    toolBar_->setContentsMargins(0, 0, 0, 0);
    toolBar_->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar_->layout()->setSpacing(0);

    // The buttons keep the places the layout gives them; a hidden button
    // leaves its place empty.
    auto *strip = new QWidget(toolBar_);
    strip->setObjectName(QStringLiteral("Toolbar1strip"));
    // The strip reaches the last button's right edge plus a 120-twip margin: 10800 + 735 + 120 =
    // 11655 twips wide.
    const ToolButtonSpec &last = kToolButtons[std::size(kToolButtons) - 1];
    strip->setFixedSize(layout::px(last.left + last.width + 120), layout::px(kToolbarHeight));
    strip->setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    for (const ToolButtonSpec &spec : kToolButtons) {
        auto *button = new QPushButton(QString::fromUtf8(spec.caption), strip);
        button->setObjectName(QString::fromUtf8(spec.name));
        button->setToolTip(QString::fromUtf8(spec.tooltip));
        button->setAutoDefault(false);
        button->setGeometry(layout::rect(spec.left, kButtonTop, spec.width, kButtonHeight));
    }
    toolBar_->addWidget(strip);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    // The quit button was created just above and its name is in the table, so this lookup finds
    // it.
    connect(toolButton(QStringLiteral("quitter")), &QPushButton::clicked, this,
            &MainWindow::quit);
}

void MainWindow::buildMenus()
{
    auto addMenu = [this](const char *name, const QString &caption) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromUtf8(name));
        // The menu's own action gets the name plus "Menu" (for example "option2Menu"), so
        // menuAction() tells a menu title from an item.
        menu->menuAction()->setObjectName(QString::fromUtf8(name) + QStringLiteral("Menu"));
        return menu;
    };
    auto addItem = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromUtf8(name));
        return action;
    };

    QMenu *file = addMenu("Fichier", QStringLiteral("Fichier"));
    addItem(file, "Imprimer", QStringLiteral("Imprimer"));
    QAction *quitItem = addItem(file, "quittersur", QStringLiteral("Quitter"));
    connect(quitItem, &QAction::triggered, this, &MainWindow::quit);

    QMenu *options = addMenu("option2", QStringLiteral("option"));
    addItem(options, "option", QStringLiteral("Option"));

    QMenu *about = addMenu("apropos", QStringLiteral("?"));
    QAction *aboutItem = addItem(about, "commentaire", QStringLiteral("A propos de"));
    connect(aboutItem, &QAction::triggered, this, &MainWindow::showAbout);
}

QPushButton *MainWindow::toolButton(const QString &objectName) const
{
    // A name outside the table is refused before searching, so only the thirteen table buttons can
    // be returned.
    if (!toolButtonNames().contains(objectName))
        return nullptr;
    return toolBar_->findChild<QPushButton *>(objectName);
}

QAction *MainWindow::menuAction(const QString &objectName) const
{
    // Searches every action under the menu bar, which covers both the items and the menu title
    // actions.
    return menuBar()->findChild<QAction *>(objectName);
}

AboutWindow *MainWindow::aboutWindow()
{
    // Created with no parent, so it is a top-level window; the destructor deletes it.
    if (!about_)
        about_ = new AboutWindow;
    return about_;
}

void MainWindow::showAbout()
{
    AboutWindow *about = aboutWindow();
    about->show();
    about->raise();
    about->activateWindow();
}

namespace {

std::function<void()> &quitAction()
{
    // Empty until setQuitAction fills it, which makes quit() fall back to leaving the event loop.
    static std::function<void()> action;
    return action;
}

} // namespace

void MainWindow::setQuitAction(std::function<void()> action)
{
    quitAction() = std::move(action);
}

bool MainWindow::settlePendingTyping()
{
    SheetRegistry *registry = SheetRegistry::of(this);
    if (!registry)
        return true;
    for (int n = 0; n < sheet::Count; ++n) {
        // existing() may give nullptr for a sheet that has no window; such sheets and sheets with
        // no pending changes are skipped.
        SheetWindow *sheet = registry->existing(n);
        if (!sheet || !sheet->recordSource().hasPendingChanges())
            continue;
        const int answer = Dialogs::instance().choose(
            this,
            QStringLiteral("La feuille \u00ab\u00a0%1\u00a0\u00bb contient une saisie qui n'est pas "
                           "enregistrée.\nL'enregistrer avant de quitter ?")
                .arg(sheet->windowTitle()),
            {QStringLiteral("Enregistrer"), QStringLiteral("Quitter sans enregistrer"),
             QStringLiteral("Annuler")});
        // Answers are button indexes: 0 saves, 1 leaves this sheet's typing and moves to the next
        // sheet, any other answer cancels the whole quit.
        if (answer == 1)
            continue;
        if (answer != 0)
            return false;
        RecordSource &source = sheet->recordSource();
        try {
            // A false result means the write did not go through, so the run stays and the typing
            // is kept.
            if (!writeguard::run(this, source, [&source] { source.UpdateRecord(); }))
                return false;
        } catch (const jet::Error &e) {
            // A database error is shown to the user and the quit is called off rather than ending
            // with the typing unsaved.
            writeguard::report(this, e);
            return false;
        }
        // Kept their version, or the record is gone: look again before leaving.
        if (source.hasPendingChanges())
            return false;
    }
    return true;
}

void MainWindow::quit()
{
    // With no main window there is nothing to settle, so quitting goes ahead at once.
    if (MainWindow *main = instance(); main && !main->settlePendingTyping())
        return;
    // Settling runs before either ending, so a replaced quit action is reached only after the same
    // questions the user would see.
    if (quitAction()) {
        quitAction()();
        return;
    }
    // Leaves every event loop at once; the windows get no close event and
    // nothing is saved.
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window stays while the user keeps typing; quit() ends the run.
    event->ignore();
    quit();
}

} // namespace orvane
