#include "plot/vector_engine.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include <QFontInfo>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QRegion>
#include <QTextItem>

#include "core/memory.h"

namespace dl {

namespace {
constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
}

// Rounded half away from zero, without a call into the maths library: this runs for
// every coordinate of a plot.
long long toSteps(double v, int decimals) {
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, -1e9, 1e9) * kScale[std::clamp(decimals, 0, 6)];
    const auto n = static_cast<long long>(v);   // towards zero
    const double rest = v - static_cast<double>(n);
    return n + (rest >= 0.5) - (rest <= -0.5);
}

char* formatSteps(char* p, long long n, int decimals) {
    int frac = std::clamp(decimals, 0, 6);   // the last `frac` digits of n follow the decimal point
    while (frac > 0 && n % 10 == 0) n /= 10, --frac;
    if (frac == 0) return std::to_chars(p, p + 24, n).ptr;
    if (n == 0) {
        *p++ = '0';
        return p;
    }
    if (n < 0) *p++ = '-', n = -n;
    char digits[24];
    const int len = int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    const int whole = len - frac;
    if (whole > 0) {
        std::memcpy(p, digits, std::size_t(whole));
        p += whole;
    } else {
        *p++ = '0';
    }
    if (frac > 0) {
        *p++ = '.';
        for (int i = whole; i < 0; ++i) *p++ = '0';
        const int from = std::max(whole, 0);
        std::memcpy(p, digits + from, std::size_t(len - from));
        p += len - from;
    }
    return p;
}

char* formatNumber(char* p, double v, int decimals) { return formatSteps(p, toSteps(v, decimals), decimals); }

void ByteSink::put(const char* s, std::size_t len) {
    if (len > kSize - n_) {
        flush();
        if (len > kSize) {
            out_.append(s, qsizetype(len));
            return;
        }
    }
    std::memcpy(buf_ + n_, s, len);
    n_ += len;
}

void ByteSink::put(const char* s) { put(s, std::strlen(s)); }

void ByteSink::integer(long long v) {
    if (kSize - n_ < 24) flush();
    n_ = std::size_t(std::to_chars(buf_ + n_, buf_ + kSize, v).ptr - buf_);
}

void ByteSink::flush() {
    if (n_ == 0) return;
    mapAhead(out_.size() + qsizetype(n_));
    out_.append(buf_, qsizetype(n_));
    n_ = 0;
}

void ByteSink::mapAhead(qsizetype end) {
    constexpr std::uintptr_t kBlock = std::uintptr_t{2} << 20;
    const auto base = reinterpret_cast<std::uintptr_t>(out_.constData());
    if (out_.constData() != base_) {   // a new array, or one that moved as it grew
        base_ = out_.constData();
        mappedTo_ = (base + kBlock - 1) & ~(kBlock - 1);
    }
    const std::uintptr_t room = base + std::uintptr_t(out_.capacity());
    while (mappedTo_ <= base + std::uintptr_t(end) && mappedTo_ + kBlock <= room) {
        mapPagesNow(reinterpret_cast<void*>(mappedTo_), kBlock);
        mappedTo_ += kBlock;
    }
}

namespace {

constexpr QPaintEngine::PaintEngineFeatures kFeatures =
    QPaintEngine::PrimitiveTransform | QPaintEngine::PixmapTransform | QPaintEngine::AlphaBlend |
    QPaintEngine::PainterPaths | QPaintEngine::Antialiasing | QPaintEngine::ConstantOpacity |
    QPaintEngine::PaintOutsidePaintEvent;

// Whether a transform keeps the shape of what it takes (a turn, a mirror, one scale for
// both directions, a shift): a pen's width is then a width on the device too.
bool keepsShape(const QTransform& t) {
    if (t.type() == QTransform::TxProject) return false;
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double tol = 1e-9 * std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
    return (std::fabs(a - d) <= tol && std::fabs(b + c) <= tol) || (std::fabs(a + d) <= tol && std::fabs(b - c) <= tol);
}

QColor withOpacity(QColor c, double opacity) {
    if (opacity < 1) c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

}  // namespace

VectorEngine::VectorEngine() : QPaintEngine(kFeatures) {}

bool VectorEngine::begin(QPaintDevice*) {
    pen_ = QPen();
    brush_ = QBrush();
    tf_ = QTransform();
    opacity_ = 1;
    similar_ = true;
    scale_ = 1;
    clip_.reset();
    clipWritten_.reset();
    clipDirty_ = false;
    return beginFile();
}

bool VectorEngine::end() { return endFile(); }

void VectorEngine::updateState(const QPaintEngineState& state) {
    const DirtyFlags f = state.state();
    if (f & DirtyPen) pen_ = state.pen();
    if (f & DirtyBrush) brush_ = state.brush();
    if (f & DirtyOpacity) opacity_ = state.opacity();
    if (f & DirtyTransform) {
        tf_ = state.transform();
        similar_ = keepsShape(tf_);
        scale_ = std::sqrt(std::fabs(tf_.determinant()));
    }
    if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) takeClip(state);
}

// The clip in device units, from the painter's clip in its frame at the time. Written out
// only when something is drawn under it: a painter's restore() takes the clip away and
// sets it again, which would otherwise write it twice.
void VectorEngine::takeClip(const QPaintEngineState& state) {
    const DirtyFlags f = state.state();
    clipDirty_ = true;
    if ((f & DirtyClipEnabled) && !state.isClipEnabled()) {
        clip_.reset();
        return;
    }
    if (!(f & (DirtyClipPath | DirtyClipRegion))) return;
    if (state.clipOperation() == Qt::NoClip) {
        clip_.reset();
        return;
    }
    QPainterPath path;
    if (f & DirtyClipRegion) path.addRegion(state.clipRegion());
    else path = state.clipPath();
    path = tf_.map(path);
    if (state.clipOperation() == Qt::IntersectClip && clip_) clip_ = clip_->intersected(path);
    else clip_ = path;
}

void VectorEngine::syncClip() {
    if (!clipDirty_) return;
    clipDirty_ = false;
    if (clip_ == clipWritten_) return;
    clipWritten_ = clip_;
    setClip(clip_ ? &*clip_ : nullptr);
}

bool VectorEngine::strokeLook(ShapeLook& look) const {
    if (pen_.style() == Qt::NoPen) return false;
    const QColor c = withOpacity(pen_.color(), opacity_);
    if (c.alpha() == 0) return false;   // invisible ink leaves no mark
    look.stroke = true;
    look.strokeColour = c;
    // A cosmetic pen is as wide on the device whatever the transform; zero is the thinnest.
    const double w = pen_.widthF();
    const double unit = (w > 0 ? w : 1) * (pen_.isCosmetic() ? 1 : scale_);
    look.width = pen_.isCosmetic() ? (w > 0 ? w : 1) : w * scale_;
    look.cap = pen_.capStyle();
    look.join = pen_.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : pen_.joinStyle();
    look.miterLimit = pen_.miterLimit();
    look.dashes.clear();
    if (pen_.style() != Qt::SolidLine) {
        // Qt's dashes are in pen widths.
        for (const qreal d : pen_.dashPattern()) look.dashes.push_back(d * unit);
        look.dashOffset = pen_.dashOffset() * unit;
    }
    return true;
}

bool VectorEngine::fillLook(ShapeLook& look) const {
    if (brush_.style() == Qt::NoBrush) return false;
    const QColor c = withOpacity(brush_.color(), opacity_);
    if (c.alpha() == 0) return false;
    look.fill = true;
    look.fillColour = c;
    return true;
}

// A subpath whose last point is its first is closed, as Qt's own stroker takes it, so
// that its ends are joined rather than capped.
void VectorEngine::emitPath(const QPainterPath& path, const QTransform& tf, const ShapeLook& look) {
    const int n = path.elementCount();
    if (n == 0) return;
    beginShape(look);
    const bool plain = tf.type() == QTransform::TxNone;
    const auto at = [&](int i) {
        const QPainterPath::Element& e = path.elementAt(i);
        return plain ? QPointF(e.x, e.y) : tf.map(QPointF(e.x, e.y));
    };
    int start = 0;
    const auto endSubpath = [&](int last) {
        if (last > start && path.elementAt(last).x == path.elementAt(start).x &&
            path.elementAt(last).y == path.elementAt(start).y)
            closeSubpath();
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                if (i > 0) endSubpath(i - 1);
                start = i;
                moveTo(at(i));
                break;
            case QPainterPath::LineToElement: lineTo(at(i)); break;
            case QPainterPath::CurveToElement:
                if (i + 2 < n) {
                    curveTo(at(i), at(i + 1), at(i + 2));
                    i += 2;
                } else {
                    i = n;   // a curve cut short ends the path
                }
                break;
            case QPainterPath::CurveToDataElement: break;   // taken with its curve
        }
    }
    endSubpath(n - 1);
    endShape();
}

void VectorEngine::emitPolygon(const QPointF* points, int count, bool closed, const ShapeLook& look) {
    beginShape(look);
    const bool plain = tf_.type() == QTransform::TxNone;
    for (int i = 0; i < count; ++i) {
        const QPointF p = plain ? points[i] : tf_.map(points[i]);
        if (i == 0) moveTo(p);
        else lineTo(p);
    }
    if (closed) closeSubpath();
    endShape();
}

// Strokes (and fills) a path. A pen stretched more one way than the other by the
// transform has no single width on the device: its outline is filled instead.
void VectorEngine::paintPath(const QPainterPath& path, bool allowFill) {
    syncClip();
    ShapeLook look;
    const bool fill = allowFill && fillLook(look);
    if (!similar_ && !pen_.isCosmetic()) {
        ShapeLook outline;
        if (!strokeLook(outline)) {
            if (fill) emitPath(path, tf_, look);
            return;
        }
        if (fill) emitPath(path, tf_, look);
        QPainterPathStroker stroker(pen_);
        ShapeLook ink;
        ink.fill = true;
        ink.fillColour = outline.strokeColour;
        emitPath(stroker.createStroke(path), tf_, ink);
        return;
    }
    strokeLook(look);
    if (look.stroke || look.fill) emitPath(path, tf_, look);
}

void VectorEngine::drawPath(const QPainterPath& path) {
    if (path.isEmpty()) return;
    paintPath(path, true);
}

void VectorEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    if (count < 1) return;
    const bool polyline = mode == PolylineMode;
    if (!similar_ && !pen_.isCosmetic()) {
        QPainterPath path;
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i) path.lineTo(points[i]);
        if (!polyline) path.closeSubpath();
        return paintPath(path, !polyline);
    }
    syncClip();
    ShapeLook look;
    if (!polyline && fillLook(look)) look.evenOdd = mode == OddEvenMode;
    strokeLook(look);
    if (look.stroke || look.fill) emitPolygon(points, count, !polyline, look);
}

void VectorEngine::drawLines(const QLineF* lines, int count) {
    if (count < 1) return;
    ShapeLook look;
    if (!similar_ && !pen_.isCosmetic()) {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        return paintPath(path, false);
    }
    syncClip();
    if (!strokeLook(look)) return;
    beginShape(look);
    for (int i = 0; i < count; ++i) {
        moveTo(tf_.map(lines[i].p1()));
        lineTo(tf_.map(lines[i].p2()));
    }
    endShape();
}

void VectorEngine::drawRects(const QRectF* rects, int count) {
    for (int i = 0; i < count; ++i) {
        const QRectF& r = rects[i];
        const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        drawPolygon(corners, 4, WindingMode);
    }
}

void VectorEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
}

void VectorEngine::drawImage(const QRectF& r, const QImage& img, const QRectF& sr, Qt::ImageConversionFlags) {
    if (img.isNull() || r.isEmpty()) return;
    syncClip();
    const QRect part = sr.toAlignedRect().intersected(img.rect());
    if (part.isEmpty()) return;
    const QImage shown = part == img.rect() ? img : img.copy(part);
    image(shown, QTransform(r.width(), 0, 0, r.height(), r.x(), r.y()) * tf_);
}

// Text in a visible ink is drawn as the outlines of its letters (the default of a paint
// engine), and set as invisible text over them, so that it can be found like the rest.
void VectorEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    const QString text = item.text();
    if (text.isEmpty()) return;
    const QTransform frame = QTransform::fromTranslate(p.x(), p.y()) * tf_;
    const QFont font = item.font();
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * paintDevice()->logicalDpiY() / 72.0;
    if (pen_.style() != Qt::NoPen && withOpacity(pen_.color(), opacity_).alpha() > 0) QPaintEngine::drawTextItem(p, item);
    syncClip();
    writeText(text, frame, QFontInfo(font).family(), px, item.width());
}

void VectorEngine::searchableText(std::string_view latin1, const QTransform& frame, double capHeight, double width) {
    syncState();   // what the painter last set (a clip) reaches the engine with its next draw call
    syncClip();
    writeText(QString::fromLatin1(latin1.data(), qsizetype(latin1.size())), frame, textFamily(),
              capHeight / capHeightPerEm(), width);
}

int VectorDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth: return int(std::lround(width_));
        case PdmHeight: return int(std::lround(height_));
        case PdmWidthMM: return int(std::lround(width_ / dpi_ * 25.4));
        case PdmHeightMM: return int(std::lround(height_ / dpi_ * 25.4));
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi_;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

}  // namespace dl
