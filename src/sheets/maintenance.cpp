#include "sheets/maintenance.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "sheets/boundboxes.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace orvane {

namespace {

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(layout::rect(left, top, width, height));
}

// A box the user can neither focus nor type into, whose text is drawn in the
// ordinary text colour (a disabled box would grey it out).
QLineEdit *answerBox(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    place(box, left, top, width, 285);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, int top, int width)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    place(l, 360, top, width, 255);
    return l;
}

const QString kFailure = QStringLiteral("Erreur lors de l'accès à  maintenance");

} // namespace

MaintenanceWindow::MaintenanceWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("maintenance"));
    // The windows' standard small font, which their layouts are drawn for.
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QStringLiteral("Recherche de maintenance"));
    setFixedSize(layout::size(4200, 4785));

    const TableInfo &table = schema::maintenanceLookup();
    baseRv_ = new RecordSource(this);
    baseRv_->setObjectName(table.recordSource);
    baseRv_->setRecordSource(schema::initialSelection(table));

    QLabel *l1 = label(this, "Label1", QStringLiteral("Le matériel :"), 600, 3135);
    materielmaint_ = answerBox(this, "materielmaint", 360, 960, 3375);
    l1->setBuddy(materielmaint_);
    QLabel *l2 = label(this, "Label2", QStringLiteral("De numéro de série :"), 1560, 3735);
    numseriemaint_ = answerBox(this, "numseriemaint", 360, 1920, 3375);
    l2->setBuddy(numseriemaint_);
    QLabel *l3 = label(this, "Label3", QStringLiteral("Est en maintenance :"), 2760, 3735);
    ouinonmaint_ = answerBox(this, "ouinonmaint", 2040, 2760, 255);
    l3->setBuddy(ouinonmaint_);
    // The flag box stands after the whole caption, " :" included, and is
    // wide enough for its letter, whatever font stands in for the windows'
    // own.
    {
        const QFontMetrics metrics(l3->font());
        QRect r = ouinonmaint_->geometry();
        r.moveLeft(qMax(r.left(), l3->x() + metrics.horizontalAdvance(l3->text()) + 4));
        r.setWidth(qMax(r.width(), metrics.horizontalAdvance(QStringLiteral("O")) + 12));
        ouinonmaint_->setGeometry(r);
    }
    label4_ = label(this, "Label4", QStringLiteral("Du") + QString(38, QLatin1Char(' '))
                                        + QStringLiteral("Au:"),
                    3240, 3975);
    dumaint_ = answerBox(this, "dumaint", 360, 3480, 1455);
    aumaint_ = answerBox(this, "aumaint", 2280, 3480, 1455);
    label4_->setBuddy(dumaint_);

    auto *ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    place(ok, 3480, 4200, 495, 375);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    (new BoundBoxes(baseRv_, this))->bindFields(this, table);
}

void MaintenanceWindow::showDates(bool visible)
{
    label4_->setVisible(visible);
    dumaint_->setVisible(visible);
    aumaint_->setVisible(visible);
}

void MaintenanceWindow::lookUp(const QString &equipment, const QString &serial)
{
    try {
        QString path = settings::tradePath();
        // Same trade database the sale sheet reads when none is configured.
        if (path.isEmpty())
            path = paths::tradeDatabase();
        baseRv_->setDatabaseName(path);
        if (serial.isEmpty()) {
            Dialogs::instance().message(this, QStringLiteral("Veuillez entrer le numéro de série"));
            return;
        }
        materielmaint_->setText(equipment);
        numseriemaint_->setText(serial);
        baseRv_->setRecordSource(schema::maintenanceStatement(numseriemaint_->text()));
        baseRv_->Refresh();

        const QString flag = ouinonmaint_->text();
        if (flag == QLatin1String("O") || flag == QLatin1String("o"))
            showDates(true);
        else if (flag == QLatin1String("N") || flag == QLatin1String("n"))
            showDates(false);
        show();
        raise();
    } catch (const std::exception &) {
        // Nothing of the previous answer may stay beside the new serial
        // number: a failed refresh has emptied the bound boxes, and the
        // equipment and serial number go too.
        materielmaint_->clear();
        numseriemaint_->clear();
        Dialogs::instance().message(this, kFailure);
    }
}

MaintenanceWindow *maintenanceWindow(QWidget *from)
{
    QWidget *owner = from ? from->window() : nullptr;
    if (owner) {
        if (auto *w = owner->findChild<MaintenanceWindow *>(QStringLiteral("maintenance"),
                                                            Qt::FindDirectChildrenOnly))
            return w;
        return new MaintenanceWindow(owner);
    }
    // No main window (a sheet used on its own): one window for the run.
    static QPointer<MaintenanceWindow> alone;
    if (!alone)
        alone = new MaintenanceWindow();
    return alone;
}

void showMaintenanceLookup(const QString &equipment, const QString &serial, QWidget *from)
{
    maintenanceWindow(from)->lookUp(equipment, serial);
}

} // namespace orvane
