#pragma once

#include <QColor>

#include <span>

namespace orvane {

// The look of the five sheet windows: every control's name, kind, caption,
// place and size in twips (1/1440 inch, relative to the client area), tab
// order and the box a caption label stands for, plus each sheet's colours and
// fonts. Which field a box shows, how many characters it takes and whether it
// wraps over lines come from the database schema, not from here.

enum class ControlKind {
    Caption,   // caption label above a box
    Title,     // the sheet's title label
    Author,    // label bound to the record's author field
    TextBox,   // box bound to a field of the record
    Button,
};

struct ControlSpec {
    const char *name;
    ControlKind kind;
    const char *caption;   // labels and buttons; nullptr for boxes
    int left, top, width, height;
    int tab;               // Tab key order of boxes and buttons; -1 for labels
    const char *buddy;     // caption labels: the box they caption, or nullptr
    bool accent = false;   // caption drawn in the sheet's accent colour
};

enum class TitleFont { Script, Sans };

struct SheetLook {
    QColor caption;        // caption labels
    QColor accent;         // caption labels marked accent
    QColor title;
    double titlePoints;
    TitleFont titleFont;
    QColor author;
    double authorPoints;
    bool authorLeft;       // author label left-aligned (else centred)
};

struct SheetLayout {
    const char *window;    // objectName of the sheet window
    int width, height;     // client area in twips
    int imageWidth, imageHeight; // the picture control `Image1` at 0, 0
    SheetLook look;
    std::span<const ControlSpec> controls;
};

// Layout of the sheet with this active-sheet number (0 to 4).
const SheetLayout &sheetLayout(int number);

} // namespace orvane
