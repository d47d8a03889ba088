#include "plot/svg_engine.h"

#include <string>

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>

#include "plot/vector_engine.h"
#include "render/style.h"

namespace dl {
namespace {

constexpr int kPlaces = 2;            // coordinates: a hundredth of a user unit (1/9600 inch at 96)
constexpr int kStrokePlaces = 3;      // pen widths and dashes
constexpr int kTransformPlaces = 6;   // the turning and scaling part of a text's transform
constexpr double kTextEm = 100;       // the font size of text, scaled by each piece's transform

// XML text or attribute value: the markup characters escaped, and the control characters
// that XML does not allow (damaged drawings hold some) written as spaces.
std::string xmlEscaped(const QString& text) {
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(std::size_t(utf8.size()));
    for (const char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ? ' ' : c;
        }
    }
    return out;
}

std::string colourAttributes(const char* what, const QColor& c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    std::string s = std::string(" ") + what + "=\"" + hex + "\"";
    if (c.alpha() < 255) {
        s += std::string(" ") + what + "-opacity=\"";
        appendNumber(s, c.alphaF(), 3);
        s += '"';
    }
    return s;
}

const char* capName(Qt::PenCapStyle cap) {
    switch (cap) {
        case Qt::SquareCap: return "square";
        case Qt::RoundCap: return "round";
        default: return "butt";
    }
}

const char* joinName(Qt::PenJoinStyle join) {
    switch (join) {
        case Qt::BevelJoin: return "bevel";
        case Qt::RoundJoin: return "round";
        default: return "miter";
    }
}

// The attributes of the group that paints a shape so.
std::string groupAttributes(const ShapeLook& look) {
    std::string s;
    s += look.fill ? colourAttributes("fill", look.fillColour) : std::string(" fill=\"none\"");
    if (look.fill) s += look.evenOdd ? " fill-rule=\"evenodd\"" : " fill-rule=\"nonzero\"";
    if (!look.stroke) return s + " stroke=\"none\"";
    s += colourAttributes("stroke", look.strokeColour);
    s += " stroke-width=\"";
    appendNumber(s, look.width, kStrokePlaces);
    s += std::string("\" stroke-linecap=\"") + capName(look.cap) + "\" stroke-linejoin=\"" + joinName(look.join) + "\"";
    if (look.join == Qt::MiterJoin) {
        s += " stroke-miterlimit=\"";
        appendNumber(s, look.miterLimit, kStrokePlaces);
        s += '"';
    }
    if (!look.dashes.empty()) {
        s += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < look.dashes.size(); ++i) {
            if (i > 0) s += ',';
            appendNumber(s, look.dashes[i], kStrokePlaces);
        }
        s += '"';
        if (look.dashOffset != 0) {
            s += " stroke-dashoffset=\"";
            appendNumber(s, look.dashOffset, kStrokePlaces);
            s += '"';
        }
    }
    return s;
}

// The monospaced face of the window, which searchable text is set in (its family as the
// font system names it, and its capitals' height), looked up once.
struct TextFace {
    QString family;
    double capHeightPerEm;
};
const TextFace& letterFace() {
    static const TextFace face = [] {
        const QFont font = monoFont(100);
        const double cap = QFontMetricsF(font).capHeight();
        return TextFace{QFontInfo(font).family(), cap > 0 ? cap / 100 : 0.7};
    }();
    return face;
}

class SvgEngine final : public VectorEngine {
public:
    SvgEngine(double widthIn, double heightIn, int dpi, const QString& title, const QString& description)
        : widthIn_(widthIn), heightIn_(heightIn), dpi_(dpi), title_(title), description_(description) {}

    QByteArray bytes() const { return done_ ? bytes_ : QByteArray(); }

protected:
    bool beginFile() override {
        bytes_.clear();
        done_ = false;
        out_ = std::make_unique<ByteSink>(bytes_);
        out_->put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"");
        out_->number(widthIn_ * 25.4, 3);
        out_->put("mm\" height=\"");
        out_->number(heightIn_ * 25.4, 3);
        out_->put("mm\" viewBox=\"0 0 ");
        out_->number(widthIn_ * dpi_, kPlaces);
        out_->put(' ');
        out_->number(heightIn_ * dpi_, kPlaces);
        out_->put("\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\">\n");
        out_->put("<title>");
        out_->put(xmlEscaped(title_).c_str());
        out_->put("</title>\n<desc>");
        out_->put(xmlEscaped(description_).c_str());
        out_->put("</desc>\n");
        return true;
    }

    bool endFile() override {
        closeGroup();
        closeClip();
        out_->put("</svg>\n");
        out_.reset();   // flushed into bytes_
        done_ = true;
        return true;
    }

    void beginShape(const ShapeLook& look) override {
        if (!groupOpen_ || !shapeGroup_ || look != groupLook_) {
            useGroup(groupAttributes(look));
            groupLook_ = look;
            shapeGroup_ = true;
        }
        out_->put("<path d=\"");
        at_ = start_ = Step{};
        last_ = 0;
    }
    // Shapes are written in relative steps from the point before, which are short: the
    // steps are taken between points already rounded, so that no rounding adds up.
    void moveTo(QPointF p) override {
        const Step to = stepOf(p);
        command('m');
        delta(to.x - at_.x, to.y - at_.y);
        at_ = start_ = to;
    }
    void lineTo(QPointF p) override {
        const Step to = stepOf(p);
        command('l');
        delta(to.x - at_.x, to.y - at_.y);
        at_ = to;
    }
    // The control points of a relative curve are taken from where the curve begins.
    void curveTo(QPointF c1, QPointF c2, QPointF p) override {
        const Step a = stepOf(c1), b = stepOf(c2), to = stepOf(p);
        command('c');
        delta(a.x - at_.x, a.y - at_.y);
        delta(b.x - at_.x, b.y - at_.y);
        delta(to.x - at_.x, to.y - at_.y);
        at_ = to;
    }
    void closeSubpath() override {
        out_->put('z');
        last_ = 'z';
        afterLetter_ = true;
        at_ = start_;   // where a closed subpath leaves the current point
    }
    void endShape() override { out_->put("\"/>\n"); }

    void setClip(const QPainterPath* clip) override {
        closeGroup();
        closeClip();
        // A clip that holds the whole page clips nothing: it is left out.
        if (!clip || clip->contains(QRectF(0, 0, widthIn_ * dpi_, heightIn_ * dpi_))) return;
        ++clips_;
        out_->put("<defs><clipPath id=\"clip");
        out_->integer(clips_);
        out_->put("\"><path clip-rule=\"");
        out_->put(clip->fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero");
        out_->put("\" d=\"");
        pathData(*clip);
        out_->put("\"/></clipPath></defs>\n<g clip-path=\"url(#clip");
        out_->integer(clips_);
        out_->put(")\">\n");
        clipOpen_ = true;
    }

    // The text in the font named, stretched to the advance of its letters.
    void writeText(const QString& text, const QTransform& frame, const QString& family, double px,
                   double advance) override {
        if (!(px > 0)) return;
        // One font size for all, the size of each piece in its transform: texts of every
        // height then share a group.
        if (!groupOpen_ || shapeGroup_ || family != textFamily_) {
            std::string attrs = " fill=\"#000000\" fill-opacity=\"0\" stroke=\"none\" font-family=\"" +
                                xmlEscaped(family) + "\" font-size=\"";
            appendNumber(attrs, kTextEm, 0);
            attrs += "\" xml:space=\"preserve\"";
            useGroup(attrs);
            textFamily_ = family;
            shapeGroup_ = false;
        }
        const double scale = px / kTextEm;
        out_->put("<text transform=\"");
        matrix(QTransform::fromScale(scale, scale) * frame);
        out_->put("\" textLength=\"");
        out_->number(advance / scale, kPlaces);
        out_->put("\" lengthAdjust=\"spacingAndGlyphs\">");
        out_->put(xmlEscaped(text).c_str());
        out_->put("</text>\n");
    }

    // Lettering set as text for search takes the window's monospaced face.
    double capHeightPerEm() const override { return letterFace().capHeightPerEm; }
    QString textFamily() const override { return letterFace().family; }

    void image(const QImage& img, const QTransform& frame) override {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        closeGroup();
        out_->put("<image width=\"1\" height=\"1\" preserveAspectRatio=\"none\" transform=\"");
        matrix(frame);
        out_->put("\" xlink:href=\"data:image/png;base64,");
        out_->put(png.toBase64());
        out_->put("\"/>\n");
    }

private:
    void matrix(const QTransform& t) {
        out_->put("matrix(");
        for (const double v : {t.m11(), t.m12(), t.m21(), t.m22()}) {
            out_->number(v, kTransformPlaces);
            out_->put(' ');
        }
        out_->number(t.dx(), kPlaces);
        out_->put(' ');
        out_->number(t.dy(), kPlaces);
        out_->put(')');
    }

    // A coordinate in hundredths of a unit.
    struct Step {
        long long x = 0, y = 0;
    };
    static Step stepOf(QPointF p) { return {toSteps(p.x(), kPlaces), toSteps(p.y(), kPlaces)}; }
    // The command letter where it changes (after a move, further points are lines).
    void command(char c) {
        if (c != last_ || c == 'm') {
            out_->put(c);
            afterLetter_ = true;
        }
        last_ = c == 'm' ? 'l' : c;
    }
    void delta(long long dx, long long dy) {
        number(dx);
        number(dy);
    }
    // A number parted from the one before by a space, or by its own minus sign.
    void number(long long steps) {
        if (steps >= 0 && !afterLetter_) out_->put(' ');
        out_->steps(steps, kPlaces);
        afterLetter_ = false;
    }

    void point(char command, QPointF p) {
        out_->put(command);
        out_->number(p.x(), kPlaces);
        out_->put(' ');
        out_->number(p.y(), kPlaces);
    }

    void pathData(const QPainterPath& path) {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            point(e.isMoveTo() ? 'M' : e.isLineTo() ? 'L' : e.isCurveTo() ? 'C' : ' ', QPointF(e.x, e.y));
        }
    }

    // Shapes with the same attributes share a group.
    void useGroup(const std::string& attrs) {
        if (groupOpen_ && attrs == group_) return;
        closeGroup();
        out_->put("<g");
        out_->put(attrs.data(), attrs.size());
        out_->put(">\n");
        group_ = attrs;
        groupOpen_ = true;
    }
    void closeGroup() {
        if (groupOpen_) out_->put("</g>\n");
        groupOpen_ = false;
    }
    void closeClip() {
        if (clipOpen_) out_->put("</g>\n");
        clipOpen_ = false;
    }

    double widthIn_, heightIn_;
    int dpi_;
    QString title_, description_;
    QByteArray bytes_;
    std::unique_ptr<ByteSink> out_;
    std::string group_;
    Step at_, start_;   // the current point of the path, and where its subpath began
    char last_ = 0;     // the command the next points continue
    bool afterLetter_ = false;
    // What the open group paints: shapes of a look, or text of a font and size.
    bool shapeGroup_ = false;
    ShapeLook groupLook_;
    QString textFamily_;
    bool groupOpen_ = false, clipOpen_ = false, done_ = false;
    long long clips_ = 0;
};

}  // namespace

struct SvgFile::Parts {
    Parts(double widthIn, double heightIn, int dpi, const QString& title, const QString& description)
        : engine(widthIn, heightIn, dpi, title, description), device(engine, widthIn * dpi, heightIn * dpi, dpi) {}
    SvgEngine engine;
    VectorDevice device;
};

SvgFile::SvgFile(double widthIn, double heightIn, int dpi, const QString& title, const QString& description)
    : parts_(std::make_unique<Parts>(widthIn, heightIn, dpi, title, description)) {}

SvgFile::~SvgFile() = default;

QPaintDevice& SvgFile::device() { return parts_->device; }

QByteArray SvgFile::bytes() const { return parts_->engine.bytes(); }

}  // namespace dl
