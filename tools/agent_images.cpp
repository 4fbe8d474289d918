// Developer tool: draws the agent main window's images (the option words in Korean,
// white on a transparent ground, so the button's back colour shows through) and
// writes them as PNG files into the given folder.
//
//   QT_QPA_PLATFORM=offscreen agent_images agent/windows/images
//
// Needs the Nanum fonts (tools/install-deps installs fonts-nanum).
#include "PngOutput.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

struct Image {
    const char* name;
    QString text;
    QSize size;
    // Passed to setPixelSize(), so it is in pixels and the text doesn't change with the screen's
    // resolution.
    int pointSize;
    bool playMark; // a round mark before the text (the start button)
};

bool draw(const QString& folder, const Image& spec, const QString& family)
{
    QImage image(spec.size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(spec.pointSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    QRect textRect(QPoint(0, 0), spec.size);
    if (spec.playMark) {
        // For the 64-pixel start button d is 44, with 10 pixels free above and below. The circle's
        // centre is (36, 32); the triangle runs from x 29.4 to its tip at 47.
        const int d = spec.size.height() - 20;
        const QRect circle(14, 10, d, d);
        p.setPen(QPen(Qt::white, 2.5));
        p.drawEllipse(circle);
        QPainterPath triangle;
        const QPointF c = QRectF(circle).center();
        triangle.moveTo(c.x() - d * 0.15, c.y() - d * 0.22);
        triangle.lineTo(c.x() + d * 0.25, c.y());
        triangle.lineTo(c.x() - d * 0.15, c.y() + d * 0.22);
        triangle.closeSubpath();
        p.fillPath(triangle, Qt::white);
        p.setPen(Qt::white);
        // Moves only the left edge: right() is 57, so the text is centred between x 63 and the
        // image's right edge.
        textRect.setLeft(circle.right() + 6);
    }
    p.drawText(textRect, Qt::AlignCenter, spec.text);
    p.end();
    return writePng(image, folder + QLatin1Char('/') + QString::fromLatin1(spec.name) + QStringLiteral(".png"),
                    "agent_images");
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the argument check because it takes Qt's own options out of argc and argv; the
    // font database needs it too.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: agent_images <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Succeeds if the folder exists. If it can't be made, the first writePng() fails and the tool
    // returns 1.
    QDir().mkpath(folder);
    const QStringList families = QFontDatabase::families();
    QString family;
    // In order of preference; the first one installed is used.
    for (const char* want : {"NanumGothic", "NanumBarunGothic", "NanumSquare"}) {
        if (families.contains(QString::fromLatin1(want))) {
            family = QString::fromLatin1(want);
            break;
        }
    }
    // Without this check Qt would silently draw with a substitute font.
    if (family.isEmpty()) {
        std::fputs("agent_images: no Nanum font found; run tools/install-deps\n", stderr);
        return 1;
    }
    const QList<Image> images{
        {"Scrutor_n2020", QStringLiteral("점검 시작"), QSize(220, 64), 24, true},
        {"detailSearch2020_bg", QStringLiteral("정밀 점검"), QSize(120, 44), 16, false},
        {"fontSearch2020_bg", QStringLiteral("폰트 포함"), QSize(120, 44), 16, false},
        {"fontOnly2020_bg", QStringLiteral("폰트만 점검"), QSize(120, 44), 16, false},
        {"selecteSearch2020_bg", QStringLiteral("저작권사 선택"), QSize(120, 44), 16, false},
    };
    for (const Image& image : images) {
        // Stops at the first failure; images written before it stay.
        if (!draw(folder, image, family))
            return 1;
    }
    return 0;
}
