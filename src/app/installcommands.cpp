/*
 * Creates the record, mail and print command objects and the options controller, parented to the
 * main window, and connects the toolbar buttons and menu items to them. All of them reach sheets
 * only through the registry lookup, so no sheet exists until a command asks for one. Without a
 * registry nothing is wired and every button stays idle.
 */
#include "app/installcommands.h"

#include "app/displayflags.h"
#include "app/mainwindow.h"
#include "commands/mailcommand.h"
#include "commands/printcommand.h"
#include "commands/recordcommands.h"
#include "options/optionscontroller.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace orvane {

void installCommandsAndOptions(MainWindow &window)
{
    SheetRegistry *registry = SheetRegistry::of(&window);
    if (!registry)
        return;

    // A sheet for the commands, created hidden on first use. The return
    // sheet's creation may fail in its load step; the commands then meet the
    // failure their own way.
    const auto sheets = [registry](int n) {
        SheetWindow *sheet = registry->sheet(n);
        // A sheet the registry cannot give becomes an empty handle; otherwise the handle pairs the
        // window with its record source.
        return sheet ? SheetHandle{sheet, &sheet->recordSource()} : SheetHandle{};
    };

    // Each command object has the window as parent, so it is deleted with it; all three share the
    // same sheet lookup.
    auto *records = new RecordCommands(sheets, &window, &window);
    auto *mail = new MailCommand(sheets, &window, &window);
    auto *print = new PrintCommand(sheets, &window, &window);

    // Member-function pointers let one loop wire six buttons to the one RecordCommands object; a
    // name the toolbar lacks is skipped.
    const struct {
        const char *button;
        void (RecordCommands::*command)();
    } buttons[] = {
        {"Command1", &RecordCommands::newRecord}, {"Command6", &RecordCommands::save},
        {"Command5", &RecordCommands::remove},    {"Command4", &RecordCommands::viewAll},
        {"Command7", &RecordCommands::search},    {"Command8", &RecordCommands::pending},
    };
    for (const auto &b : buttons) {
        if (QPushButton *button = window.toolButton(QLatin1String(b.button)))
            QObject::connect(button, &QPushButton::clicked, records, b.command);
    }
    if (QPushButton *button = window.toolButton(QStringLiteral("mail")))
        QObject::connect(button, &QPushButton::clicked, mail, &MailCommand::send);
    if (QAction *item = window.menuAction(QStringLiteral("Imprimer")))
        QObject::connect(item, &QAction::triggered, print, &PrintCommand::print);

    // The options "ok" loads the picture into the return or loan sheet.
    MainWindow *main = &window;
    // Captures a pointer because the window cannot be copied into the lambda, and the lambda
    // outlives this call inside the controller.
    const auto applyDisplay = [main](const settings::FlagOf &flagOf) {
        applyDisplayFlags(*main, flagOf);
    };
    auto *options = new OptionsController(&window, applyDisplay, [registry](int n) -> QWidget * {
        // A throw while creating the sheet becomes nullptr here, so the options window only sees
        // that there is no picture control.
        try {
            SheetWindow *sheet = registry->sheet(n);
            return sheet ? sheet->image1() : nullptr;
        } catch (const std::exception &) {
            return nullptr;
        }
    });
    if (QAction *item = window.menuAction(QStringLiteral("option")))
        QObject::connect(item, &QAction::triggered, options,
                         &OptionsController::openPasswordWindow);
}

} // namespace orvane
