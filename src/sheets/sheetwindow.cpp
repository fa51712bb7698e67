/*
 * Builds and runs one sheet window from its facts and its layout. build() creates the record
 * source first, then lays out the picture control, labels, boxes and buttons in twips converted by
 * the layout module, binding boxes to fields as they are made, and wires the navigation, close,
 * maintenance and contract-flag buttons by the names in the facts. The record source drives the
 * rest: each loaded record resets the line boxes' cursors and recomputes whether bound boxes may
 * be edited, and the event filter explains refused typing while no record is current. Navigation
 * checks date order before moving through the write guard. Closing only hides the sheet.
 */
#include "sheets/sheetwindow.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "sheets/boundboxes.h"
#include "sheets/datecheck.h"
#include "sheets/maintenance.h"
#include "sheets/linebox.h"
#include "sheets/multilinebox.h"
#include "sheets/sheetlayouts.h"
#include "sheets/writeguard.h"

#include <QPlainTextEdit>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <map>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this free helper; it registers the
// sheetpictures resource whose ":/sheets/pictures/" files build() loads.
static void initSheetPictures()
{
    Q_INIT_RESOURCE(sheetpictures);
}

namespace orvane {
namespace {

// Dark ground under the controls while no picture covers the window, so the
// sheets' light label colours stay readable.
const QColor kGround(34, 38, 46);

// Families are tried in order, so a machine without the first face takes the next one present; the
// style hint covers the case where none is.
QFont sansFont(double points, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Title face, always bold, with cursive fall-backs; the last entries are plain faces so the title
// still draws when no script face exists.
QFont scriptFont(double points)
{
    QFont f;
    f.setFamilies({QStringLiteral("Short Hand"), QStringLiteral("Z003"),
                   QStringLiteral("URW Chancery L"), QStringLiteral("TeX Gyre Chorus"),
                   QStringLiteral("Comic Sans MS"), QStringLiteral("DejaVu Serif")});
    f.setStyleHint(QFont::Cursive);
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// Only WindowText changes, the role a QLabel draws its text in; the rest of the inherited palette
// stays.
void colourLabel(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Converts the spec's twips into pixels through the layout module.
QRect pixelRect(const ControlSpec &c)
{
    return layout::rect(c.left, c.top, c.width, c.height);
}

} // namespace

// The resource must be registered before build() loads the pictures from it.
SheetWindow::SheetWindow(const SheetFacts &facts, QWidget *parent)
    : QWidget(parent), facts_(facts)
{
    initSheetPictures();
    build();
}

SheetWindow::~SheetWindow() = default;

// Order matters: the record source and BoundBoxes exist before any control because controls are
// bound as they are created, and buddies and tab order are set only once every control exists,
// since a caption may come before its box in the layout list.
void SheetWindow::build()
{
    const SheetLayout &sheet = sheetLayout(facts_.number);
    const TableInfo &table = sheetTable(facts_);
    setObjectName(QLatin1String(facts_.window));
    setWindowTitle(QString::fromUtf8(facts_.caption));
    // clientSize_ is also what sizeHint() returns, so a frame sized from the hint matches the
    // layout.
    clientSize_ = layout::size(sheet.width, sheet.height);
    resize(clientSize_);
    setFont(sansFont(8.25, false));
    // Without auto-fill the Window colour is never painted and kGround would not show.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kGround);
    setPalette(ground);

    source_ = new RecordSource(this);
    source_->setObjectName(table.recordSource);
    source_->setRecordSource(schema::initialSelection(table));
    boxes_ = new BoundBoxes(source_, this);

    // The picture control lies under every other control.
    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setScaledContents(true);
    // rect() already has clientSize_ here; resizeEvent keeps Image1 covering the window
    // afterwards.
    image1_->setGeometry(rect());
    if (facts_.image1 == StoredPicture::Equipment)
        image1_->setPixmap(QPixmap(QStringLiteral(":/sheets/pictures/equipment.jpg")));
    // Painted by paintEvent rather than held by Image1, and replaceable through
    // setBackgroundPicture.
    if (facts_.storedBackground)
        background_ = QPixmap(QStringLiteral(":/sheets/pictures/calls.jpg"));

    const SheetLook &look = sheet.look;
    // Keyed by tab index, so iteration follows ascending tab order whatever the listing order; a
    // repeated index, or a box captioned twice, keeps the later control.
    std::map<int, QWidget *> tabOrder;
    std::map<QString, QLabel *> buddies;
    for (const ControlSpec &c : sheet.controls) {
        const QString name = QLatin1String(c.name);
        QWidget *w = nullptr;
        switch (c.kind) {
        case ControlKind::Caption:
        case ControlKind::Title:
        case ControlKind::Author: {
            auto *label = new QLabel(this);
            // Only captions wrap; title and author labels stay unwrapped.
            label->setWordWrap(c.kind == ControlKind::Caption);
            if (c.caption)
                label->setText(QString::fromUtf8(c.caption));
            if (c.kind == ControlKind::Caption) {
                label->setFont(sansFont(8.25, true));
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                colourLabel(label, c.accent ? look.accent : look.caption);
                if (c.buddy)
                    buddies[QLatin1String(c.buddy)] = label;
            } else if (c.kind == ControlKind::Title) {
                label->setFont(look.titleFont == TitleFont::Script ? scriptFont(look.titlePoints)
                                                                  : sansFont(look.titlePoints, true));
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                colourLabel(label, look.title);
            } else {
                label->setFont(sansFont(look.authorPoints, true));
                label->setAlignment((look.authorLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop);
                colourLabel(label, look.author);
                // An author label naming a field is bound like a box but never added to
                // boundBoxes_, so it is never made read-only nor given the hint.
                if (const FieldInfo *f = table.fieldForBox(name))
                    boxes_->bind(label, f->name);
            }
            w = label;
            break;
        }
        case ControlKind::TextBox: {
            const FieldInfo *f = table.fieldForBox(name);
            // Multi-line fields get a MultiLineBox, others a LineBox; both limit only the user's
            // edits, so a longer loaded value stays whole. No field, or a limit of 0, means no
            // limit.
            if (f && f->multiLine) {
                auto *box = new MultiLineBox(this);
                box->setMaxLength(f->maxLength);
                w = box;
            } else {
                auto *box = new LineBox(this);
                if (f && f->maxLength > 0)
                    box->setMaxChars(f->maxLength);
                w = box;
            }
            // Only boxes with a field are bound, tracked for updateEditable and filtered for keys;
            // a box without one stays editable at all times.
            if (f) {
                boxes_->bind(w, f->name);
                boundBoxes_.append(w);
                w->installEventFilter(this);
            }
            break;
        }
        case ControlKind::Button: {
            auto *button = new QPushButton(QString::fromUtf8(c.caption), this);
            button->setAutoDefault(false);
            w = button;
            break;
        }
        }
        // Named after creation, so control(), findChild by the facts' names, buddies and tab order
        // all find it.
        w->setObjectName(name);
        w->setGeometry(pixelRect(c));
        if (c.kind == ControlKind::Caption) {
            // A caption that wraps to more lines than its box was drawn for
            // (the fall-back font may run wider) grows downwards rather than
            // losing its last line.
            const int needed = w->heightForWidth(w->width());
            if (needed > w->height())
                w->resize(w->width(), needed);
        }
        if (c.tab >= 0)
            tabOrder[c.tab] = w;
    }
    // A buddy name that matches no control leaves its label without a buddy.
    for (const auto &[box, label] : buddies) {
        if (QWidget *w = control(box))
            label->setBuddy(w);
    }
    QWidget *previous = nullptr;
    // Chains consecutive entries: tabs 0, 1 and 2 give setTabOrder(0, 1) then (1, 2); labels, with
    // tab -1, are left out.
    for (const auto &[index, w] : tabOrder) {
        Q_UNUSED(index);
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // A loaded record shows the beginning of every box, as typed text
    // would, not the end of a long value.
    connect(source_, &RecordSource::recordLoaded, this, [this] {
        // Direct QLineEdit children only, LineBox included; a MultiLineBox is a QPlainTextEdit and
        // keeps its cursor where it was.
        for (QLineEdit *box : findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
            box->setCursorPosition(0);
        // Each loaded record decides afresh whether the boxes take typing.
        updateEditable();
    });
    // Sets that state before any record has loaded.
    updateEditable();

    // Move's enumerators follow the moveButtons order, so index 2 (the loan sheet's movenext)
    // casts to Move::Next.
    for (int i = 0; i < 4; ++i) {
        auto *button = findChild<QPushButton *>(QLatin1String(facts_.moveButtons[i]));
        const Move move = static_cast<Move>(i);
        connect(button, &QPushButton::clicked, this, [this, move] { navigate(move); });
    }
    connect(findChild<QPushButton *>(QLatin1String(facts_.closeButton)), &QPushButton::clicked,
            this, &SheetWindow::hideSheet);
    if (facts_.maintenanceButton) {
        connect(findChild<QPushButton *>(QLatin1String(facts_.maintenanceButton)),
                &QPushButton::clicked, this, [this] {
                    // The boxes are read at click time, so the lookup gets what the sheet shows
                    // then; only sheets with a maintenance button name these boxes.
                    showMaintenanceLookup(boxText(QLatin1String(facts_.equipmentBox)),
                                          boxText(QLatin1String(facts_.serialBox)), this);
                });
    }
    if (facts_.flagButton) {
        connect(findChild<QPushButton *>(QLatin1String(facts_.flagButton)),
                &QPushButton::clicked, this, &SheetWindow::applyContractFlag);
    }
}

QString SheetWindow::noRecordHint()
{
    return QStringLiteral("Aucun enregistrement en cours\u00a0: cliquez sur \u00ab\u00a0Voir\u00a0\u00bb "
                          "pour afficher les données, ou sur \u00ab\u00a0Nouveau\u00a0\u00bb pour en saisir.");
}

void SheetWindow::updateEditable()
{
    // Typing with no record current would have nowhere to go.
    const bool onRecord = source_->hasCurrentRecord();
    for (QWidget *box : std::as_const(boundBoxes_)) {
        // QLineEdit and QPlainTextEdit each declare their own setReadOnly, hence one cast per
        // kind.
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->setReadOnly(!onRecord);
        else if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
            multi->setReadOnly(!onRecord);
        // Also what the mouse pointer and a screen reader find on the box.
        box->setToolTip(onRecord ? QString() : noRecordHint());
    }
}

bool SheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only while no record is current: a read-only box drops the key silently, so the hint shown
    // just below the box tells why.
    if (event->type() == QEvent::KeyPress && !source_->hasCurrentRecord()) {
        auto *box = qobject_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Typing, pasting and deleting count as edits. Tab has the text "\t", so it would count
        // too; `moves` rules it and Backtab and Escape out. Shift+A shows the hint, an arrow key
        // does not.
        const bool edits = !key->text().isEmpty() || key->matches(QKeySequence::Paste) ||
                           key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                           key->key() == Qt::Key_Escape;
        if (box && boundBoxes_.contains(box) && edits && !moves)
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), noRecordHint(), box);
    }
    // The filter never consumes the key: the event always goes on to the box.
    return QWidget::eventFilter(watched, event);
}

QLabel *SheetWindow::titleLabel() const
{
    // Direct children only; nullptr when the layout holds no label of that name.
    return findChild<QLabel *>(QLatin1String(facts_.titleLabel), Qt::FindDirectChildrenOnly);
}

QWidget *SheetWindow::control(const QString &name) const
{
    return findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

// An unknown name or any other kind of widget gives an empty string, which the date check and the
// maintenance lookup receive as an empty box.
QString SheetWindow::boxText(const QString &name) const
{
    QWidget *w = control(name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        return multi->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QString();
}

// A null pixmap removes the background, since paintEvent then draws nothing over the ground.
void SheetWindow::setBackgroundPicture(const QPixmap &picture)
{
    background_ = picture;
    update();
}

void SheetWindow::showSheet()
{
    // Inside an MDI area the frame is what hideSheet hid, so both are shown and the frame made
    // active; a sheet on its own shows as a top-level window.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        show();
        frame->show();
        frame->raise();
        if (QMdiArea *area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    } else {
        show();
        raise();
    }
}

void SheetWindow::hideSheet()
{
    // The frame is hidden rather than the sheet, so showSheet brings the whole subwindow back.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->hide();
    else
        hide();
}

bool SheetWindow::isSheetShown() const
{
    // False when either the sheet or its hidden frame is hidden, covering both ways hideSheet
    // hides it.
    return isVisible();
}

void SheetWindow::navigate(Move move)
{
    // With any pair out of order nothing moves and the user is told, so navigation never leaves a
    // record with its dates in the wrong order.
    const bool inOrder = datesInOrder(facts_, [this](const QString &box) { return boxText(box); });
    if (!inOrder) {
        Dialogs::instance().message(this, QStringLiteral("Dates non valides !"));
        return;
    }
    try {
        // The move runs through writeguard::run with the sheet's record source; the empty handler
        // below catches anything thrown from it.
        writeguard::run(this, *source_, [this, move] {
            OpenRecordset &set = source_->Recordset();
            switch (move) {
            case Move::First: set.MoveFirst(); break;
            case Move::Previous: set.MovePrevious(); break;
            case Move::Next: set.MoveNext(); break;
            case Move::Last: set.MoveLast(); break;
            }
        });
    } catch (...) {
        // A move the record source cannot make (nothing open, an empty
        // selection, an end reached) leaves the sheet as it is, without a
        // message. A write it could not make was reported by the guard.
    }
}

void SheetWindow::applyContractFlag()
{
    // Only a sheet whose facts name a flag box acts: the sale sheet, with Text8.
    if (!facts_.flagBox)
        return;
    const QString flag = boxText(QLatin1String(facts_.flagBox));
    // Any other text hides the dates: on the sale sheet "O" in Text8 shows Text9 and Text10, while
    // "N", "x" or an empty box hides both.
    const bool underContract = flag == QLatin1String("o") || flag == QLatin1String("O");
    for (const char *box : facts_.flagDates) {
        // A name the layout lacks is skipped.
        if (QWidget *w = control(QLatin1String(box)))
            w->setVisible(underContract);
    }
}

QSize SheetWindow::sizeHint() const
{
    // The layout's client size, not the extent of the children.
    return clientSize_;
}

void SheetWindow::paintEvent(QPaintEvent *event)
{
    // Auto-fill has painted the ground before this runs; the picture is then stretched over the
    // whole window, aspect ratio not kept, so no ground shows.
    QWidget::paintEvent(event);
    if (background_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), background_);
}

void SheetWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps Image1 covering the whole window at any size; its scaled contents follow.
    image1_->setGeometry(rect());
}

void SheetWindow::closeEvent(QCloseEvent *event)
{
    // A sheet is never destroyed nor emptied: closing its frame hides it.
    event->ignore();
    // Ignoring the event stops the close; hideSheet hides the frame or the window, whichever holds
    // the sheet.
    hideSheet();
}

} // namespace orvane
