// The common part of the plot's own vector file writers (SVG, PDF): a paint engine that
// QPainter drives like any other, which keeps the painter's state (pen, brush, transform,
// clip, opacity) and turns every draw call into shapes on the device's own units, handed
// to the file format one point at a time. A format writes only what it is handed; how a
// pen becomes a width, a colour or dashes on the page is decided here, once for both.
//
// Numbers are written fixed with as few decimals as the page's resolution needs, without
// going through Qt's number formatting, and each shape as it comes, so that a plot of a
// large drawing costs little more than its DXF.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTransform>

#include "render/paint.h"

namespace dl {

// Appends `v` with at most `decimals` (up to 6) decimals (trailing zeros dropped) at `p`, which has
// room for 24 characters; returns the end. Values that are not finite are written as 0
// and very large ones are held to a billion: a file never holds "nan".
char* formatNumber(char* p, double v, int decimals);

// `v` written as formatNumber writes it, at the end of `s`.
inline void appendNumber(std::string& s, double v, int decimals) {
    char buf[32];
    s.append(buf, std::size_t(formatNumber(buf, v, decimals) - buf));
}

// `v` in steps of 10^-decimals (held as formatNumber holds it), and such a count written.
// Rounded half away from zero, without a call into the maths library: this runs for every
// coordinate of a plot.
inline long long toSteps(double v, int decimals) {
    constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, -1e9, 1e9) * kScale[std::clamp(decimals, 0, 6)];
    const auto n = static_cast<long long>(v);   // towards zero
    const double rest = v - static_cast<double>(n);
    return n + (rest >= 0.5) - (rest <= -0.5);
}
char* formatSteps(char* p, long long steps, int decimals);
// A whole number written at `p` (room for 21 characters); returns the end.
char* formatInteger(char* p, long long n);

// A buffer of the bytes of a file being written, appended to in small pieces. The file's
// array is reserved large at first: the memory is the system's to map only as it is
// written, and the array never moves as it grows; what is left over goes at the end. Its
// room is mapped 2 MB at a time as the writing reaches it, in large pages where the
// system has them (core/memory.h): tens of megabytes of fresh memory filled page by page
// cost more than formatting what goes into them.
class ByteSink {
public:
    explicit ByteSink(QByteArray& out) : out_(out) { out_.reserve(kReserve); }
    ~ByteSink() {
        flush();
        out_.squeeze();
    }
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void put(char c) {
        if (n_ == kSize) flush();
        buf_[n_++] = c;
    }
    void put(const char* s, std::size_t len);
    void put(const char* s);
    void put(const QByteArray& s) { put(s.constData(), std::size_t(s.size())); }
    void number(double v, int decimals) {
        if (kSize - n_ < 32) flush();
        n_ = std::size_t(formatNumber(buf_ + n_, v, decimals) - buf_);
    }
    void steps(long long n, int decimals) {
        if (kSize - n_ < 32) flush();
        n_ = std::size_t(formatSteps(buf_ + n_, n, decimals) - buf_);
    }
    void integer(long long v);
    void flush();
    // The bytes written so far, the buffered ones included.
    std::size_t size() const { return std::size_t(out_.size()) + n_; }

private:
    void mapAhead(qsizetype end);

    static constexpr std::size_t kSize = 1 << 16;
    static constexpr qsizetype kReserve = qsizetype(64) << 20;
    QByteArray& out_;
    char buf_[kSize];
    std::size_t n_ = 0;
    const char* base_ = nullptr;      // where the array's room was when mapped
    std::uintptr_t mappedTo_ = 0;     // mapped up to here
};

// What a shape is painted with, in the device's units. A shape has a stroke, a fill or both.
struct ShapeLook {
    bool stroke = false;
    QColor strokeColour;          // with its alpha (the painter's opacity applied)
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 2;
    std::vector<double> dashes;   // dash, gap, ...; empty: solid
    double dashOffset = 0;
    bool fill = false;
    QColor fillColour;
    bool evenOdd = false;         // the fill rule; otherwise non-zero winding
    bool operator==(const ShapeLook&) const = default;
};

class VectorEngine : public QPaintEngine, public SearchableTextSink {
public:
    VectorEngine();

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    Type type() const override { return User; }
    // The painter's searchable text, taken straight from the scene's painting.
    void searchableText(std::string_view latin1, const QTransform& frame, double capHeight, double width) override;

protected:
    // The format's part. A shape is begun with its look, then its points come in the
    // device's units: moveTo starts a subpath, closeSubpath closes the one open.
    virtual void beginShape(const ShapeLook& look) = 0;
    virtual void moveTo(QPointF p) = 0;
    virtual void lineTo(QPointF p) = 0;
    virtual void curveTo(QPointF c1, QPointF c2, QPointF p) = 0;
    virtual void closeSubpath() = 0;
    virtual void endShape() = 0;
    // What is drawn from now on is clipped to `clip` (device units), or not at all (null).
    virtual void setClip(const QPainterPath* clip) = 0;
    // A text set as real, invisible text for search and copying: `frame` takes the text's
    // own units (its baseline along x from the origin, y downwards) to the device's; the
    // font (`family`, when the format names one) is `px` of those units to the em and its
    // letters take `advance` of them in all.
    virtual void writeText(const QString& text, const QTransform& frame, const QString& family, double px,
                           double advance) = 0;
    // The height of the capitals of the format's font for text, in ems, and its family.
    virtual double capHeightPerEm() const = 0;
    virtual QString textFamily() const { return {}; }
    // An image filling the unit square that `frame` takes onto the device.
    virtual void image(const QImage& image, const QTransform& frame) = 0;

    // The clip is written again before the next shape (a new page begins without it).
    void clipLost() {
        clipWritten_.reset();
        clipDirty_ = true;
    }

    // Called by begin() and end() of a format.
    virtual bool beginFile() { return true; }
    virtual bool endFile() { return true; }

private:
    bool strokeLook(ShapeLook& look) const;
    const ShapeLook* penStroke();
    bool fillLook(ShapeLook& look) const;
    void emitPath(const QPainterPath& path, const QTransform& tf, const ShapeLook& look);
    void emitPolygon(const QPointF* points, int count, bool closed, const ShapeLook& look);
    void paintPath(const QPainterPath& path, bool allowFill);
    void syncClip();
    void takeClip(const QPaintEngineState& state);

    QPen pen_;
    QBrush brush_;
    QTransform tf_;
    QTransform::TransformationType tfType_ = QTransform::TxNone;
    double opacity_ = 1;
    // The pen's stroke as penStroke() last worked it out, until the pen, the opacity or the
    // transform changes: most draw calls of a plot come with the pen of the one before.
    ShapeLook penLook_;
    bool penLookKnown_ = false, penLeavesMark_ = false;
    bool similar_ = true;       // tf_ keeps shapes (turns, mirrors and scales alike both ways)
    double scale_ = 1;          // how tf_ scales lengths, when similar
    std::optional<QPainterPath> clip_;          // in device units
    std::optional<QPainterPath> clipWritten_;
    bool clipDirty_ = false;
};

// The page of a vector format, `width` x `height` device units at `dpi` units per inch,
// painted by `engine` (which the device does not own).
class VectorDevice : public QPaintDevice {
public:
    VectorDevice(VectorEngine& engine, double width, double height, int dpi)
        : engine_(engine), width_(width), height_(height), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    void setSize(double width, double height) { width_ = width, height_ = height; }
    double widthUnits() const { return width_; }
    double heightUnits() const { return height_; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    VectorEngine& engine_;
    double width_, height_;
    int dpi_;
};

}  // namespace dl
