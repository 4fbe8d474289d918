// Developer tool: draws the console's images (toolbar buttons in their disabled and
// enabled looks, the document tab backgrounds and the tab's delete mark) and writes
// them as PNG files into the given folder.
//
//   QT_QPA_PLATFORM=offscreen console_images console/windows/images
#include "PngOutput.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The enabled look is coloured, the disabled one grey.
struct Look {
    // Main fill of a drawing; a lighter shade of it also draws the fine text lines.
    QColor body;
    // Used for small highlights: the printer's lamp and the magnifying glass. The floppy has none.
    QColor accent;
    // Outlines and the small dark parts.
    QColor line;
};
// The values follow the order of the fields: body, accent, line.
const Look kEnabled{QColor(0x2d, 0x6c, 0xdf), QColor(0xf2, 0xa9, 0x00), QColor(0x1b, 0x3f, 0x86)};
const Look kDisabled{QColor(0xb4, 0xb4, 0xb4), QColor(0xd6, 0xd6, 0xd6), QColor(0x8c, 0x8c, 0x8c)};

// Draws in the fixed coordinates of a 32 by 32 image, as the other two icons do. Shapes drawn
// later cover earlier ones, so the body comes first and its details after it.
void floppy(QPainter& p, const Look& k)
{
    QPainterPath body;
    body.moveTo(5, 4);
    // From (23, 4) to (28, 9) the outline cuts the upper right corner.
    body.lineTo(23, 4);
    body.lineTo(28, 9);
    body.lineTo(28, 28);
    body.lineTo(5, 28);
    body.closeSubpath();
    p.setPen(QPen(k.line, 1.5));
    p.setBrush(k.body);
    p.drawPath(body);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 4, 12, 8));
    p.setBrush(k.line);
    p.drawRect(QRectF(17, 5.5, 2.5, 5));
    p.setBrush(QColor(0xf5, 0xf5, 0xf5));
    p.drawRoundedRect(QRectF(8.5, 16, 16, 10), 1.5, 1.5);
    p.setPen(QPen(k.body.lighter(130), 1));
    // Three lines, at 19, 21 and 23, inside the label that spans 16 to 26.
    for (int y = 19; y <= 23; y += 2)
        p.drawLine(QPointF(11, y), QPointF(22, y));
}

void printer(QPainter& p, const Look& k)
{
    p.setPen(QPen(k.line, 1.5));
    p.setBrush(Qt::white);
    // The upper sheet is drawn before the body, which hides its lower edge (the sheet ends at 12,
    // the body starts at 11). The lower sheet comes after the body and lies over it.
    p.drawRect(QRectF(9, 3, 14, 9));
    p.setBrush(k.body);
    p.drawRoundedRect(QRectF(3.5, 11, 25, 12), 2.5, 2.5);
    p.setBrush(k.accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24, 15), 1.6, 1.6);
    // The lamp was drawn without an outline, so the pen has to be set again for the sheet.
    p.setPen(QPen(k.line, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.setPen(QPen(k.body.lighter(130), 1));
    p.drawLine(QPointF(11.5, 23), QPointF(20.5, 23));
    p.drawLine(QPointF(11.5, 26), QPointF(18, 26));
}

void agent(QPainter& p, const Look& k)
{
    // A screen with a magnifying glass: the inspection program.
    p.setPen(QPen(k.line, 1.5));
    p.setBrush(k.body);
    p.drawRoundedRect(QRectF(3, 5, 22, 16), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 7.5, 17, 11));
    p.setBrush(k.line);
    p.drawRect(QRectF(11, 21, 6, 3));
    p.drawRect(QRectF(8, 24, 12, 1.5));
    // The handle comes before the lens so that the ring covers its inner end. The round cap adds
    // 1.5 beyond (29, 29), which still fits the 32 pixel image.
    p.setPen(QPen(k.accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(29, 29));
    p.setPen(QPen(k.accent, 2.2));
    // An alpha of 200 out of 255 lets the screen show faintly through the lens.
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(20, 19), 5.5, 5.5);
}

void tab(QPainter& p, const QSize& size, bool active)
{
    // The half-pixel inset centres the 1 pixel outline on the pixels at the sides and top. For 125
    // by 28 the shape runs from 0.5 to 124.5 across and from 2.5 to 28 down, reaching the image's
    // lower edge.
    const QRectF r(0.5, 2.5, size.width() - 1.0, size.height() - 2.5);
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left() + 6, r.top() + 4);
    // quadTo() takes the control point first, then the end: the left corner bends from (6.5, 6.5)
    // to (13.5, 2.5), pulled towards (8.5, 2.5). The right side mirrors it.
    path.quadTo(r.left() + 8, r.top(), r.left() + 13, r.top());
    path.lineTo(r.right() - 13, r.top());
    path.quadTo(r.right() - 8, r.top(), r.right() - 6, r.top() + 4);
    // The path is left open on purpose of its outline: filling closes it, but no line is stroked
    // along the bottom.
    path.lineTo(r.right(), r.bottom());
    QLinearGradient fill(0, r.top(), 0, r.bottom());
    if (active) {
        fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
        fill.setColorAt(1, QColor(0xec, 0xf1, 0xfa));
    } else {
        fill.setColorAt(0, QColor(0xd9, 0xd9, 0xd9));
        fill.setColorAt(1, QColor(0xc4, 0xc4, 0xc4));
    }
    p.setBrush(fill);
    p.setPen(QPen(active ? QColor(0x7a, 0x93, 0xc0) : QColor(0x9a, 0x9a, 0x9a), 1));
    p.drawPath(path);
}

void deleteMark(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    // Circle and cross share the centre (7, 7) of a 14 by 14 image, the size main() passes for
    // this mark.
    p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(4.5, 9.5));
}

bool write(const QString& folder, const QString& file, const QSize& size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before drawing; what the drawing
    // leaves uncovered stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting has to end before the image is handed on for writing, while the painter would
    // otherwise still be active on it.
    p.end();
    return writePng(image, folder + QLatin1Char('/') + file, "console_images");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: console_images <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QSize icon(32, 32);
    const QSize tabSize(125, 28);
    // With &= each write() runs even after one has failed, so one bad file does not keep the
    // others from being drawn; the exit status still reports it.
    bool ok = true;
    // In each pair of buttons the "nm" file gets the disabled look and the "pu" file the enabled
    // one.
    ok &= write(folder, QStringLiteral("03_sv_01_nm.png"), icon, [](QPainter& p) { floppy(p, kDisabled); });
    ok &= write(folder, QStringLiteral("03_sv_02_pu.png"), icon, [](QPainter& p) { floppy(p, kEnabled); });
    ok &= write(folder, QStringLiteral("05_pr_01_nm.png"), icon, [](QPainter& p) { printer(p, kDisabled); });
    ok &= write(folder, QStringLiteral("05_pr_02_pu.png"), icon, [](QPainter& p) { printer(p, kEnabled); });
    ok &= write(folder, QStringLiteral("04_ex_01_nm.png"), icon, [](QPainter& p) { agent(p, kDisabled); });
    ok &= write(folder, QStringLiteral("04_ex_02_pu.png"), icon, [](QPainter& p) { agent(p, kEnabled); });
    // tabSize goes both to the image and to the drawing, which computes its shape from it; the two
    // must agree or the tab is cut off or leaves a gap.
    ok &= write(folder, QStringLiteral("activeTab.png"), tabSize, [&](QPainter& p) { tab(p, tabSize, true); });
    ok &= write(folder, QStringLiteral("inactiveTab.png"), tabSize, [&](QPainter& p) { tab(p, tabSize, false); });
    ok &= write(folder, QStringLiteral("delete.png"), QSize(14, 14), [](QPainter& p) { deleteMark(p); });
    return ok ? 0 : 1;
}
