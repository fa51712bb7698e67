// Draws the application's own pictures and writes them as JPEG files:
//   <repo>/src/sheets/pictures/equipment.jpg  picture control of the loan and return sheets
//   <repo>/src/sheets/pictures/calls.jpg      background of the calls sheet
//   <repo>/tools/pictures/orvane.jpeg         background picture, built-in path of the options "ok"
//   <repo>/tools/pictures/orvane2.jpg         background picture, built-in path of the picture chooser
// Every shape is drawn here; nothing is taken from elsewhere. The pictures
// stay dark so that the sheets' light labels read well over them.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>

namespace {

// Every picture is drawn at this size, and every helper below fills or spans exactly this
// rectangle.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

void fillGradient(QPainter &p, const QColor &top, const QColor &bottom)
{
    // The gradient axis runs from the top-left corner to (240, 600), so the colour change is
    // mostly top to bottom with a slight slant. Because it fills every pixel, the uninitialised
    // memory of a new QImage is never left showing.
    QLinearGradient g(0, 0, kWidth * 0.3, kHeight);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, kHeight, g);
}

void grid(QPainter &p, const QColor &color, int step)
{
    // Lines are drawn at 0, step, 2·step and so on, up to but not including the width or height.
    // With step 25 that gives 32 vertical and 24 horizontal lines.
    p.setPen(QPen(color, 1));
    for (int x = 0; x < kWidth; x += step)
        p.drawLine(x, 0, x, kHeight);
    for (int y = 0; y < kHeight; y += step)
        p.drawLine(0, y, kWidth, y);
}

void vignette(QPainter &p)
{
    // The radius is 560. The corners are 500 from the centre, so they reach an alpha of about
    // 150·500/560 ≈ 134 rather than the full 150. Callers draw this last so that it also darkens
    // the shapes.
    QRadialGradient g(kWidth / 2.0, kHeight / 2.0, kWidth * 0.7);
    g.setColorAt(0.0, QColor(0, 0, 0, 0));
    g.setColorAt(1.0, QColor(0, 0, 0, 150));
    p.fillRect(0, 0, kWidth, kHeight, g);
}

// Outline of a screen on its foot.
void monitor(QPainter &p, QPointF at, double s)
{
    // The case is 160×110 units with a screen inset by 12. The neck runs from 110 to 130, and the
    // foot lies at 132, all multiplied by s.
    p.drawRoundedRect(QRectF(at.x(), at.y(), 160 * s, 110 * s), 8 * s, 8 * s);
    p.drawRect(QRectF(at.x() + 12 * s, at.y() + 12 * s, 136 * s, 80 * s));
    p.drawLine(QPointF(at.x() + 80 * s, at.y() + 110 * s), QPointF(at.x() + 80 * s, at.y() + 130 * s));
    p.drawLine(QPointF(at.x() + 45 * s, at.y() + 132 * s), QPointF(at.x() + 115 * s, at.y() + 132 * s));
}

// Outline of a printer with a sheet of paper.
void printer(QPainter &p, QPointF at, double s)
{
    p.drawRect(QRectF(at.x() + 30 * s, at.y(), 100 * s, 40 * s));
    p.drawRoundedRect(QRectF(at.x(), at.y() + 40 * s, 160 * s, 60 * s), 6 * s, 6 * s);
    p.drawRect(QRectF(at.x() + 30 * s, at.y() + 85 * s, 100 * s, 45 * s));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(at.x() + 42 * s, at.y() + (98 + 10 * i) * s),
                   QPointF(at.x() + 118 * s, at.y() + (98 + 10 * i) * s));
    p.drawEllipse(QPointF(at.x() + 140 * s, at.y() + 55 * s), 4 * s, 4 * s);
}

// Outline of an open-ended spanner, drawn along a slanted axis.
void spanner(QPainter &p, QPointF at, double s, double angle)
{
    // save/restore keeps the rotation and scale from leaking into later drawing on the same
    // painter.
    p.save();
    p.translate(at);
    p.rotate(angle);
    p.scale(s, s);
    QPainterPath path;
    path.addRoundedRect(QRectF(-90, -9, 180, 18), 9, 9);
    QPainterPath head;
    head.addEllipse(QPointF(100, 0), 28, 28);
    QPainterPath jaw;
    jaw.addRect(QRectF(100, -10, 40, 20));
    // The jaw rectangle starts at x 100, past the handle end at 90, so subtracting it cuts only
    // the head circle and leaves an open mouth facing +x. The ring at the handle end is drawn
    // separately, so it is not merged into the outline.
    p.drawPath(path.united(head).subtracted(jaw));
    p.drawEllipse(QPointF(-90, 0), 20, 20);
    p.drawEllipse(QPointF(-90, 0), 9, 9);
    p.restore();
}

// Outline of a telephone handset.
void handset(QPainter &p, QPointF at, double s)
{
    p.save();
    p.translate(at);
    p.scale(s, s);
    QPainterPath path;
    // The earpiece arch is closed back to its start. The keypad box and its 3×3 buttons below it
    // are separate shapes.
    path.moveTo(-70, -50);
    path.cubicTo(-40, -80, 40, -80, 70, -50);
    path.lineTo(80, -20);
    path.lineTo(45, -10);
    path.lineTo(35, -35);
    path.cubicTo(15, -42, -15, -42, -35, -35);
    path.lineTo(-45, -10);
    path.lineTo(-80, -20);
    path.closeSubpath();
    p.drawPath(path);
    p.drawRoundedRect(QRectF(-60, 0, 120, 70), 14, 14);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(QPointF(-25 + 25 * c, 18 + 16 * r), 5, 5);
    p.restore();
}

void waves(QPainter &p, QPointF centre, int count, double first, double gap)
{
    for (int i = 0; i < count; ++i) {
        // With first 120, gap 45 and count 7, the radii run 120, 165, …, 390.
        const double r = first + gap * i;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Angles are in sixteenths of a degree. These two calls draw 80° arcs centred on the right
        // (−40° to 40°) and on the left (140° to 220°), so the top and bottom of each ring stay
        // open.
        p.drawArc(box, -40 * 16, 80 * 16);
        p.drawArc(box, 140 * 16, 80 * 16);
    }
}

void word(QPainter &p, const QString &text, const QColor &color, int pixelSize, QPointF at)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    // 108 percent spacing spreads the letters slightly beyond their normal width.
    f.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(f);
    p.setPen(color);
    p.drawText(at, text);
}

QImage equipment()
{
    // The format has no alpha channel, so the translucent pens blend over the gradient and the
    // result is opaque.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fillGradient(p, QColor(10, 26, 44), QColor(4, 10, 20));
    grid(p, QColor(40, 80, 110, 45), 25);
    QPen line(QColor(90, 170, 200, 110), 2.2);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // Placements keep the shapes inside the frame. For example, the monitor's foot ends at 330 +
    // 132·1.3 ≈ 502.
    monitor(p, QPointF(70, 330), 1.3);
    printer(p, QPointF(560, 340), 1.15);
    spanner(p, QPointF(420, 520), 0.9, -18);
    // A thinner, fainter pen makes the two smaller shapes sit behind the main ones.
    p.setPen(QPen(QColor(90, 170, 200, 60), 1.6));
    monitor(p, QPointF(600, 40), 0.7);
    spanner(p, QPointF(170, 90), 0.6, 25);
    vignette(p);
    return img;
}

QImage calls()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fillGradient(p, QColor(18, 14, 46), QColor(4, 20, 30));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 200, 230, 55), 2));
    // The rings share the handset's centre, so the handset appears to sit inside the sound waves.
    waves(p, QPointF(400, 330), 7, 120, 45);
    p.setPen(QPen(QColor(140, 210, 240, 120), 2.4));
    handset(p, QPointF(400, 330), 1.2);
    vignette(p);
    return img;
}

QImage backdrop(const QColor &top, const QColor &bottom, const QColor &ink)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fillGradient(p, top, bottom);
    QColor stripe = ink;
    // The stripes and the word reuse the ink colour at low alpha, 28 and 60, so they stay faint
    // against the dark gradient.
    stripe.setAlpha(28);
    p.setPen(QPen(stripe, 14));
    // Starting at −kHeight lets the 45° lines that begin left of the image still cover the
    // lower-left corner. That gives 24 lines, 60 apart.
    for (int x = -kHeight; x < kWidth; x += 60)
        p.drawLine(x, kHeight, x + kHeight, 0);
    QColor letters = ink;
    letters.setAlpha(60);
    word(p, QStringLiteral("ORVANE"), letters, 120, QPointF(60, 555));
    vignette(p);
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    // A QGuiApplication is needed before fonts can be used for drawing text.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Exit code 2 marks wrong usage, and 1 marks a failed write.
    if (argc != 2) {
        err << "usage: orvane-pictures <repository folder>\n";
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // All four images are drawn while this array is built, before any file is written.
    const struct {
        const char *file;
        QImage image;
    } out[] = {
        {"src/sheets/pictures/equipment.jpg", equipment()},
        {"src/sheets/pictures/calls.jpg", calls()},
        {"tools/pictures/orvane.jpeg", backdrop(QColor(26, 32, 44), QColor(8, 10, 16), QColor(120, 150, 200))},
        {"tools/pictures/orvane2.jpg", backdrop(QColor(20, 36, 28), QColor(6, 12, 10), QColor(120, 190, 150))},
    };
    for (const auto &o : out) {
        const QString path = root.filePath(QString::fromLatin1(o.file));
        // Missing parent folders are created. A failure here is not checked separately but
        // surfaces through the save below.
        QDir().mkpath(QFileInfo(path).path());
        // The quality is 88 on Qt's 0–100 scale. The first failed write stops the loop, and files
        // already written are left in place.
        if (!o.image.save(path, "JPG", 88)) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
