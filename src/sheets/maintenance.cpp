#include "sheets/maintenance.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "sheets/boundboxes.h"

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

QLineEdit *disabledBox(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEnabled(false);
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
    materielmaint_ = disabledBox(this, "materielmaint", 360, 960, 3375);
    l1->setBuddy(materielmaint_);
    QLabel *l2 = label(this, "Label2", QStringLiteral("De numéro de série :"), 1560, 3735);
    numseriemaint_ = disabledBox(this, "numseriemaint", 360, 1920, 3375);
    l2->setBuddy(numseriemaint_);
    QLabel *l3 = label(this, "Label3", QStringLiteral("Est en maintenance :"), 2760, 3735);
    ouinonmaint_ = disabledBox(this, "ouinonmaint", 2040, 2760, 255);
    l3->setBuddy(ouinonmaint_);
    label4_ = label(this, "Label4", QStringLiteral("Du") + QString(38, QLatin1Char(' '))
                                        + QStringLiteral("Au:"),
                    3240, 3975);
    dumaint_ = disabledBox(this, "dumaint", 360, 3480, 1455);
    aumaint_ = disabledBox(this, "aumaint", 2280, 3480, 1455);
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
        QString path = SettingsStore::GetSetting(QStringLiteral("option"), QStringLiteral("option"),
                                                 QStringLiteral("cheminbaseb"));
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
