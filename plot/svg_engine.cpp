#include "plot/svg_engine.h"

#include <string>

#include <QBuffer>
#include <QFontInfo>

#include "plot/vector_engine.h"

namespace dl {
namespace {

constexpr int kPlaces = 2;        // coordinates: a hundredth of a user unit (1/9600 inch at 96)
constexpr int kWidthPlaces = 3;   // pen widths and dashes
constexpr int kFramePlaces = 6;   // the turning and scaling part of a text's transform

void appendNumber(std::string& s, double v, int places) {
    char buf[32];
    s.append(buf, std::size_t(formatNumber(buf, v, places) - buf));
}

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
    appendNumber(s, look.width, kWidthPlaces);
    s += std::string("\" stroke-linecap=\"") + capName(look.cap) + "\" stroke-linejoin=\"" + joinName(look.join) + "\"";
    if (look.join == Qt::MiterJoin) {
        s += " stroke-miterlimit=\"";
        appendNumber(s, look.miterLimit, kWidthPlaces);
        s += '"';
    }
    if (!look.dashes.empty()) {
        s += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < look.dashes.size(); ++i) {
            if (i > 0) s += ',';
            appendNumber(s, look.dashes[i], kWidthPlaces);
        }
        s += '"';
        if (look.dashOffset != 0) {
            s += " stroke-dashoffset=\"";
            appendNumber(s, look.dashOffset, kWidthPlaces);
            s += '"';
        }
    }
    return s;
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
        useGroup(groupAttributes(look));
        out_->put("<path d=\"");
    }
    void moveTo(QPointF p) override { point('M', p); }
    void lineTo(QPointF p) override { point('L', p); }
    void curveTo(QPointF c1, QPointF c2, QPointF p) override {
        point('C', c1);
        point(' ', c2);
        point(' ', p);
    }
    void closeSubpath() override { out_->put('Z'); }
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

    void searchableText(const QString& text, const QTransform& frame, const QFont& font, double px, double) override {
        std::string attrs = " fill=\"#000000\" fill-opacity=\"0\" stroke=\"none\" font-family=\"" +
                            xmlEscaped(QFontInfo(font).family()) + "\" font-size=\"";
        appendNumber(attrs, px, kWidthPlaces);
        attrs += "\" xml:space=\"preserve\"";
        useGroup(attrs);
        out_->put("<text transform=\"matrix(");
        const double m[] = {frame.m11(), frame.m12(), frame.m21(), frame.m22()};
        for (const double v : m) {
            out_->number(v, kFramePlaces);
            out_->put(' ');
        }
        out_->number(frame.dx(), kPlaces);
        out_->put(' ');
        out_->number(frame.dy(), kPlaces);
        out_->put(")\">");
        out_->put(xmlEscaped(text).c_str());
        out_->put("</text>\n");
    }

    void image(const QImage& img, const QTransform& frame) override {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        closeGroup();
        out_->put("<image width=\"1\" height=\"1\" preserveAspectRatio=\"none\" transform=\"matrix(");
        const double m[] = {frame.m11(), frame.m12(), frame.m21(), frame.m22()};
        for (const double v : m) {
            out_->number(v, kFramePlaces);
            out_->put(' ');
        }
        out_->number(frame.dx(), kPlaces);
        out_->put(' ');
        out_->number(frame.dy(), kPlaces);
        out_->put(")\" xlink:href=\"data:image/png;base64,");
        out_->put(png.toBase64());
        out_->put("\"/>\n");
    }

private:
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
