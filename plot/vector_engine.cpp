#include "plot/vector_engine.h"

#include <algorithm>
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

// "00" to "99": integers are written two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digitCount(unsigned long long n) {
    int d = 1;
    for (; n >= 10000; n /= 10000) d += 4;
    return d + (n >= 10) + (n >= 100) + (n >= 1000);
}

// The digits of n at p; returns the end.
char* writeDigits(char* p, unsigned long long n) {
    const int len = digitCount(n);
    char* at = p + len;
    while (n >= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) std::memcpy(at - 2, kDigitPairs + 2 * n, 2);
    else at[-1] = char('0' + n);
    return p + len;
}

// Two digits of n < 100, and four of n < 10000 (with leading zeros).
void twoDigits(char* p, unsigned n) { std::memcpy(p, kDigitPairs + 2 * n, 2); }
void fourDigits(char* p, unsigned n) {
    twoDigits(p, n / 100);
    twoDigits(p + 2, n % 100);
}

// n < 10000 without leading zeros.
char* upToFourDigits(char* p, unsigned n) {
    if (n < 100) {
        if (n < 10) {
            *p = char('0' + n);
            return p + 1;
        }
        twoDigits(p, n);
        return p + 2;
    }
    if (n < 1000) {
        *p = char('0' + n / 100);
        twoDigits(p + 1, n % 100);
        return p + 3;
    }
    fourDigits(p, n);
    return p + 4;
}

}  // namespace

// The coordinates of a plot have up to six digits: those are written without a loop.
char* formatInteger(char* p, long long n) {
    unsigned long long u = static_cast<unsigned long long>(n);
    if (n < 0) *p++ = '-', u = 0ull - u;
    if (u < 10000) return upToFourDigits(p, unsigned(u));
    if (u < 100000000) {
        p = upToFourDigits(p, unsigned(u / 10000));
        fourDigits(p, unsigned(u % 10000));
        return p + 4;
    }
    return writeDigits(p, u);
}

char* formatSteps(char* p, long long n, int decimals) {
    int frac = std::clamp(decimals, 0, 6);   // the last `frac` digits of n follow the decimal point
    while (frac > 0 && n % 10 == 0) n /= 10, --frac;
    if (frac == 0) return formatInteger(p, n);
    if (n == 0) {
        *p++ = '0';
        return p;
    }
    if (n < 0) *p++ = '-', n = -n;
    char digits[24];
    const int len = int(writeDigits(digits, static_cast<unsigned long long>(n)) - digits);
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
            mapAhead(out_.size() + qsizetype(len));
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
    n_ = std::size_t(formatInteger(buf_ + n_, v) - buf_);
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

// A point taken through a transform of the type given, reckoned as QTransform::map
// reckons it (the same roundings), without a call into Qt for each point.
[[gnu::always_inline]] inline QPointF mapped(const QTransform& t, QTransform::TransformationType type, QPointF p) {
    switch (type) {
        case QTransform::TxNone: return p;
        case QTransform::TxTranslate: return {p.x() + t.dx(), p.y() + t.dy()};
        case QTransform::TxScale: return {t.m11() * p.x() + t.dx(), t.m22() * p.y() + t.dy()};
        case QTransform::TxRotate:
        case QTransform::TxShear:
            return {t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy()};
        default: return t.map(p);
    }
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
    tfType_ = QTransform::TxNone;
    penLookKnown_ = false;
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
    // A pen's stroke depends on the transform only through the scale it gives lengths.
    if (f & (DirtyPen | DirtyOpacity)) penLookKnown_ = false;
    if (f & DirtyTransform) {
        tf_ = state.transform();
        tfType_ = tf_.type();
        similar_ = keepsShape(tf_);
        const double scale = std::sqrt(std::fabs(tf_.determinant()));
        if (scale != scale_) penLookKnown_ = false;
        scale_ = scale;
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

const ShapeLook* VectorEngine::penStroke() {
    if (!penLookKnown_) {
        penLook_ = ShapeLook();
        penLeavesMark_ = strokeLook(penLook_);
        penLookKnown_ = true;
    }
    return penLeavesMark_ ? &penLook_ : nullptr;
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
    const QTransform::TransformationType type = tf.type();
    const auto at = [&](int i) {
        const QPainterPath::Element& e = path.elementAt(i);
        return mapped(tf, type, QPointF(e.x, e.y));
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
    for (int i = 0; i < count; ++i) {
        const QPointF p = mapped(tf_, tfType_, points[i]);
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
    if (!fill) {
        if (const ShapeLook* stroke = penStroke()) emitPath(path, tf_, *stroke);
        return;
    }
    strokeLook(look);
    emitPath(path, tf_, look);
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
    if (polyline || !fillLook(look)) {
        if (const ShapeLook* stroke = penStroke()) emitPolygon(points, count, !polyline, *stroke);
        return;
    }
    look.evenOdd = mode == OddEvenMode;
    strokeLook(look);
    emitPolygon(points, count, !polyline, look);
}

void VectorEngine::drawLines(const QLineF* lines, int count) {
    if (count < 1) return;
    if (!similar_ && !pen_.isCosmetic()) {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        return paintPath(path, false);
    }
    syncClip();
    const ShapeLook* stroke = penStroke();
    if (!stroke) return;
    beginShape(*stroke);
    for (int i = 0; i < count; ++i) {
        moveTo(mapped(tf_, tfType_, lines[i].p1()));
        lineTo(mapped(tf_, tfType_, lines[i].p2()));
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
