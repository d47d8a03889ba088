// draftlens-icongen OUTDIR: draws the application icon at 16, 24, 32, 48, 64, 128 and
// 256 pixels and writes OUTDIR/draftlens-{size}.png. Each size is drawn afresh rather
// than scaled down, so that the small ones stay crisp.
//
// The picture: a surveyed lot (a four-sided parcel with a dividing line and corner
// marks) on a dark tile, and a lens over one corner showing it enlarged.
#include <cmath>
#include <cstdio>

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kTile(0x14, 0x17, 0x1b);
const QColor kTileEdge(0x3a, 0x40, 0x48);
const QColor kInk(0xe6, 0xe9, 0xec);
const QColor kDim(0x8a, 0x92, 0x9c);

// Everything is laid out on a 256-unit square and scaled to the icon size.
void drawIcon(QPainter& p, int size) {
    const double u = size / 256.0;
    auto width = [&](double units, double minPx) { return std::max(units * u, minPx); };
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(u, u);

    // Tile.
    p.setPen(QPen(kTileEdge, width(4, 1) / u));
    p.setBrush(kTile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // The lot: a parcel with a dividing line, in the dim ink.
    const QPointF lot[] = {{40, 58}, {204, 42}, {218, 172}, {54, 212}};
    const QPointF divide[] = {{122, 50}, {138, 192}};
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kDim, width(7, 1) / u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(lot, 4);
    if (size >= 24) p.drawLine(divide[0], divide[1]);

    // Corner marks.
    if (size >= 48) {
        p.setBrush(kDim);
        p.setPen(Qt::NoPen);
        for (const QPointF& c : lot) p.drawRect(QRectF(c.x() - 7, c.y() - 7, 14, 14));
    }

    // The lens: a ring with its handle, and inside it the dividing line with a survey
    // point on it, enlarged, in full ink.
    const QPointF centre(112, 108);
    const double r = 62, zoom = 1.9;
    auto enlarge = [&](QPointF q) { return centre + (q - centre) * zoom; };
    QPainterPath inside;
    inside.addEllipse(centre, r, r);
    p.save();
    p.setClipPath(inside);
    p.setBrush(kTile);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(kInk, width(10, 1.5) / u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(enlarge(divide[0]), enlarge(divide[1]));
    if (size >= 32) {
        const QPointF mark = enlarge(QPointF(129, 112));
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(mark.x() - 13, mark.y() - 13, 26, 26));
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, width(14, 1.5) / u));
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(kInk, width(28, 2) / u, Qt::SolidLine, Qt::RoundCap));
    const double d = (r + 6) / std::sqrt(2.0);
    p.drawLine(centre + QPointF(d, d), QPointF(206, 202));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draftlens-icongen OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        drawIcon(p, size);
        p.end();
        const QString path = out.filePath(QStringLiteral("draftlens-%1.png").arg(size));
        if (!img.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
