#include "plot/pdf_engine.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <libdeflate.h>

#include "core/memory.h"
#include "plot/layout.h"
#include "plot/vector_engine.h"

namespace dl {
namespace {

// The content counts in whole steps of 1/kFine device unit (1/2400 inch at 1200 dpi: finer
// than any printer's dots), so that a coordinate is written without decimals.
constexpr double kFine = 2;
constexpr int kWidthPlaces = 2;    // pen widths and dashes, in the content's steps
constexpr int kColourPlaces = 3;
constexpr int kFramePlaces = 6;    // the turning and scaling part of a matrix
constexpr double kCourierAdvance = 0.6;   // every letter of Courier is 600/1000 of its size wide
constexpr double kCourierCapHeight = 0.562;
constexpr std::size_t kStreamBytes = 1 << 20;   // content deflated this much at a time
constexpr int kDeflateLevel = 1;   // the fastest; some 15 % larger than zlib's default level

// Objects of fixed numbers; what the pages hold is numbered from kFirstFree on.
constexpr int kCatalog = 1, kPages = 2, kInfo = 3, kFont = 4, kResources = 5, kFirstFree = 6;

// A text string of the document's information: UTF-16 with its byte order mark, in hex.
std::string textString(const QString& text) {
    std::string s = "<FEFF";
    char hex[8];
    for (const QChar ch : text) {
        std::snprintf(hex, sizeof hex, "%04X", unsigned(ch.unicode()));
        s += hex;
    }
    return s + ">";
}

// The character code of Courier under WinAnsiEncoding: Latin-1 as it is, and the
// typographic signs that code page puts at 128-159; '?' for what it lacks.
unsigned char winAnsiCode(char16_t u) {
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
    static const std::map<char16_t, unsigned char> kSigns = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    if (u < 0x20) return ' ';
    const auto it = kSigns.find(u);
    return it == kSigns.end() ? '?' : it->second;
}

// A character code in a literal string, escaped where PDF needs it: at `p`, which has
// room for 4 characters; returns the end.
char* literalCode(char* p, unsigned char code) {
    if (code == '(' || code == ')' || code == '\\') {
        *p++ = '\\';
        *p++ = char(code);
    } else if (code >= 0x80) {
        *p++ = '\\';
        for (const int shift : {6, 3, 0}) *p++ = char('0' + ((code >> shift) & 7));
    } else {
        *p++ = char(code);
    }
    return p;
}

int capCode(Qt::PenCapStyle cap) { return cap == Qt::RoundCap ? 1 : cap == Qt::SquareCap ? 2 : 0; }
int joinCode(Qt::PenJoinStyle join) { return join == Qt::RoundJoin ? 1 : join == Qt::BevelJoin ? 2 : 0; }

// A page's content as it is written: each time the buffer fills, what it holds goes to
// `full` (to be deflated into a stream of the page). A page may have its content in any
// number of streams, parted anywhere between two tokens.
class ContentBuffer {
public:
    explicit ContentBuffer(std::function<void(const char*, std::size_t)> full)
        : full_(std::move(full)), buf_(std::make_unique_for_overwrite<char[]>(kStreamBytes)) {
        mapPagesNow(buf_.get(), kStreamBytes);
    }
    void put(char c) { *room(1) = c, ++n_; }
    void put(std::string_view s) {
        char* at = room(s.size());
        if (s.size() > kStreamBytes) return full_(s.data(), s.size());
        std::memcpy(at, s.data(), s.size());
        n_ += s.size();
    }
    void number(double v, int places) { advance(formatNumber(room(32), v, places)); }
    // Where the next `k` bytes go, written there and ended with advance().
    char* room(std::size_t k) {
        if (n_ + k > kStreamBytes) flush();
        return buf_.get() + n_;
    }
    void advance(const char* end) { n_ = std::size_t(end - buf_.get()); }
    void flush() {
        if (n_ > 0) full_(buf_.get(), n_);
        n_ = 0;
    }
    // Flushed, and the buffer given back: nothing more is written.
    void close() {
        flush();
        buf_.reset();
    }

private:
    std::function<void(const char*, std::size_t)> full_;
    std::unique_ptr<char[]> buf_;
    std::size_t n_ = 0;
};

// The graphics state as last set in the content, so that only changes are written. Unset
// (after a clip's restore brings back the page's initial state) means written anew.
struct GraphicsState {
    bool known = false;
    QRgb stroke = 0, fill = 0;
    bool strokeSet = false, fillSet = false;
    double width = -1, miter = -1;
    int cap = -1, join = -1;
    std::vector<double> dashes;
    double dashOffset = 0;
    bool dashSet = false;
    int alpha = -1;   // index of the opacity state in use; -1: opaque, as a page begins
};

// Deflated in the zlib wrapper that FlateDecode reads: the size written into `out`, which
// grows to hold the most the compressor may write.
std::size_t deflate(libdeflate_compressor* compressor, const void* data, std::size_t size,
                    std::unique_ptr<std::uint8_t[]>& out, std::size_t& room) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    if (bound > room) {
        out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        room = bound;
    }
    return libdeflate_zlib_compress(compressor, data, size, out.get(), bound);
}

// A compressor of its own for each engine: the parts of a page are deflated on threads of
// their own.
struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

// A deflated stream of content, in room for the most it could have taken.
struct DeflatedStream {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// What the content of a page writes: its operators, with the graphics state it last set.
// A file's page and a part of one painted apart are both written this way; what they share
// (the opacity states and images, named in the resources of every page) is the file's.
class PdfContent : public VectorEngine {
public:
    explicit PdfContent(int dpi) : dpi_(dpi) {}

protected:
    // A full buffer of content, to be deflated into a stream of the page.
    virtual void contentFull(const char* data, std::size_t size) = 0;
    // The index of the opacity state of these alphas, and the name of an image, in the
    // resources of the file's pages.
    virtual int alphaState(int strokeAlpha, int fillAlpha) = 0;
    virtual int imageName(const QImage& image) = 0;

    void beginShape(const ShapeLook& look) override {
        toBase();
        useState(look);
        paintOp_ = look.stroke && look.fill ? (look.evenOdd ? "B*\n" : "B\n")
                   : look.stroke           ? "S\n"
                                           : (look.evenOdd ? "f*\n" : "f\n");
    }
    void moveTo(QPointF p) override { point(p, " m\n"); }
    void lineTo(QPointF p) override { point(p, " l\n"); }
    void curveTo(QPointF c1, QPointF c2, QPointF p) override {
        point(c1, " ");
        point(c2, " ");
        point(p, " c\n");
    }
    void closeSubpath() override { content_.put("h\n"); }
    void endShape() override { content_.put(paintOp_); }

    // A clip is the page's initial state restored and the new clip set on it.
    void setClip(const QPainterPath* clip) override {
        content_.put("Q q\n");
        gs_ = GraphicsState();
        baseLost_ = false;
        if (!clip || clip->isEmpty()) {
            if (clip) content_.put("0 0 m h W n\n");   // clipped to nothing
            return;
        }
        for (int i = 0; i < clip->elementCount(); ++i) {
            const QPainterPath::Element& e = clip->elementAt(i);
            if (e.isMoveTo()) point(QPointF(e.x, e.y), " m\n");
            else if (e.isLineTo()) point(QPointF(e.x, e.y), " l\n");
            else if (e.isCurveTo() && i + 2 < clip->elementCount()) {
                point(QPointF(e.x, e.y), " ");
                point(QPointF(clip->elementAt(i + 1).x, clip->elementAt(i + 1).y), " ");
                point(QPointF(clip->elementAt(i + 2).x, clip->elementAt(i + 2).y), " c\n");
                i += 2;
            }
        }
        content_.put(clip->fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
    }

    double capHeightPerEm() const override { return kCourierCapHeight; }

    // One character code a letter, written straight into the content.
    void writeText(const QString& text, const QTransform& frame, const QString&, double px, double advance) override {
        if (text.isEmpty() || !(px > 0)) return;
        toBase();
        const double stretch = advance > 0 ? advance / (kCourierAdvance * px * double(text.size())) : 1;
        // Text space stands y upwards on the baseline; the frame's y points down.
        const QTransform tm = QTransform(stretch, 0, 0, -1, 0, 0) * frame;
        content_.put("BT\n/F1 ");
        content_.number(px, kWidthPlaces);
        content_.put(" Tf\n3 Tr\n");
        matrix(tm);
        content_.put(" Tm\n(");
        for (const QChar ch : text) content_.advance(literalCode(content_.room(4), winAnsiCode(ch.unicode())));
        content_.put(") Tj\nET\n");
    }

    void image(const QImage& img, const QTransform& frame) override {
        const int name = imageName(img);
        toBase();
        // Image space has its first row at the top of the unit square, y upwards.
        content_.put("q\n");
        matrix(QTransform(1, 0, 0, -1, 0, 1) * frame);
        content_.put(" cm\n/Im" + std::to_string(name) + " Do\nQ\n");
    }

    // What other content (a part painted apart) has set since: the page's initial state is
    // brought back before anything more is drawn, and the clip set again.
    void stateLost() {
        gs_ = GraphicsState();
        baseLost_ = true;
        clipLost();
    }

    // The page's content begins in its initial state.
    void pageBegun() {
        gs_ = GraphicsState();
        baseLost_ = false;
    }

    int dpi_;
    ContentBuffer content_{[this](const char* data, std::size_t size) { contentFull(data, size); }};

private:
    void toBase() {
        if (!baseLost_) return;
        content_.put("Q q\n");
        baseLost_ = false;
    }

    // "x y" and the operator `op` (at most 4 characters), written in place.
    void point(QPointF p, std::string_view op) {
        char* e = formatInteger(content_.room(64), toSteps(p.x() * kFine, 0));
        *e++ = ' ';
        e = formatInteger(e, toSteps(p.y() * kFine, 0));
        for (const char c : op) *e++ = c;
        content_.advance(e);
    }
    // A matrix onto the device, written onto the content's steps.
    void matrix(const QTransform& onDevice) {
        const QTransform t = onDevice * QTransform::fromScale(kFine, kFine);
        for (const double v : {t.m11(), t.m12(), t.m21(), t.m22()}) {
            content_.number(v, kFramePlaces);
            content_.put(' ');
        }
        content_.number(t.dx(), 0);
        content_.put(' ');
        content_.number(t.dy(), 0);
    }
    void colour(QRgb c, const char* op) {
        content_.number(qRed(c) / 255.0, kColourPlaces);
        content_.put(' ');
        content_.number(qGreen(c) / 255.0, kColourPlaces);
        content_.put(' ');
        content_.number(qBlue(c) / 255.0, kColourPlaces);
        content_.put(op);
    }

    // Writes the operators that set what differs from the state in the content.
    void useState(const ShapeLook& look) {
        const int strokeAlpha = look.stroke ? look.strokeColour.alpha() : 255;
        const int fillAlpha = look.fill ? look.fillColour.alpha() : 255;
        const int alpha = strokeAlpha == 255 && fillAlpha == 255 ? -1 : alphaState(strokeAlpha, fillAlpha);
        if (alpha != gs_.alpha) {
            content_.put("/GA" + std::to_string(alpha < 0 ? alphaState(255, 255) : alpha) + " gs\n");
            gs_.alpha = alpha;
        }
        if (look.fill) {
            const QRgb c = look.fillColour.rgb();
            if (!gs_.fillSet || gs_.fill != c) colour(c, " rg\n"), gs_.fill = c, gs_.fillSet = true;
        }
        if (!look.stroke) return;
        const QRgb c = look.strokeColour.rgb();
        if (!gs_.strokeSet || gs_.stroke != c) colour(c, " RG\n"), gs_.stroke = c, gs_.strokeSet = true;
        if (gs_.width != look.width) {
            content_.number(look.width * kFine, kWidthPlaces);
            content_.put(" w\n");
            gs_.width = look.width;
        }
        if (gs_.cap != capCode(look.cap)) {
            gs_.cap = capCode(look.cap);
            content_.put(std::to_string(gs_.cap) + " J\n");
        }
        if (gs_.join != joinCode(look.join)) {
            gs_.join = joinCode(look.join);
            content_.put(std::to_string(gs_.join) + " j\n");
        }
        const double miter = std::max(1.0, look.miterLimit);
        if (look.join == Qt::MiterJoin && gs_.miter != miter) {
            content_.number(miter, kWidthPlaces);
            content_.put(" M\n");
            gs_.miter = miter;
        }
        if (!gs_.dashSet || gs_.dashes != look.dashes || gs_.dashOffset != look.dashOffset) {
            content_.put('[');
            for (std::size_t i = 0; i < look.dashes.size(); ++i) {
                if (i > 0) content_.put(' ');
                content_.number(look.dashes[i] * kFine, kWidthPlaces);
            }
            content_.put("] ");
            content_.number(look.dashOffset * kFine, kWidthPlaces);
            content_.put(" d\n");
            gs_.dashes = look.dashes;
            gs_.dashOffset = look.dashOffset;
            gs_.dashSet = true;
        }
    }

    GraphicsState gs_;
    bool baseLost_ = false;   // other content may have set any state since this last wrote
    const char* paintOp_ = "S\n";
};

// A part of a page painted apart: its content deflated as it fills, kept until the file
// sets it into the page.
class PdfPartEngine;

class PdfEngine final : public PdfContent {
public:
    PdfEngine(int dpi, const QString& title, const QString& creator)
        : PdfContent(dpi), title_(title), creator_(creator), compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {}
    ~PdfEngine() override { libdeflate_free_compressor(compressor_); }

    QByteArray bytes() const { return done_ ? bytes_ : QByteArray(); }

    void setPageSize(double widthIn, double heightIn) {
        widthIn_ = widthIn;
        heightIn_ = heightIn;
    }

    void newPage(double widthIn, double heightIn) {
        endPage();
        widthIn_ = widthIn;
        heightIn_ = heightIn;
        beginPage();
        clipLost();
    }

    // Sets deflated streams of content into the page after what it holds so far; what the
    // page draws next begins again from its initial state.
    void appendStreams(const std::vector<DeflatedStream>& streams) {
        const std::lock_guard<std::mutex> lock(shared_);
        content_.flush();
        for (const DeflatedStream& s : streams) {
            const int number = newObject();
            writeStream(number, " /Filter /FlateDecode", s.bytes.get(), s.size);
            pageStreams_.push_back(number);
        }
        stateLost();
    }

    int sharedAlphaState(int strokeAlpha, int fillAlpha) {
        const std::lock_guard<std::mutex> lock(shared_);
        const std::pair<int, int> key{strokeAlpha, fillAlpha};
        for (std::size_t i = 0; i < alphas_.size(); ++i)
            if (alphas_[i] == key) return int(i);
        alphas_.push_back(key);
        return int(alphas_.size() - 1);
    }
    int sharedImageName(const QImage& image) {
        const std::lock_guard<std::mutex> lock(shared_);
        return writeImage(image);
    }

protected:
    bool beginFile() override {
        if (!compressor_) return false;
        bytes_.clear();
        done_ = false;
        out_ = std::make_unique<ByteSink>(bytes_);
        offsets_.assign(kFirstFree, 0);
        pageObjects_.clear();
        alphas_.clear();
        images_.clear();
        out_->put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        beginPage();
        return true;
    }

    bool endFile() override {
        endPage();
        writeClosingObjects();
        out_.reset();   // flushed into bytes_
        done_ = true;
        return true;
    }

    void contentFull(const char* data, std::size_t size) override {
        const int number = newObject();
        const std::size_t n = deflate(compressor_, data, size, deflated_, deflatedSize_);
        writeStream(number, " /Filter /FlateDecode", deflated_.get(), n);
        pageStreams_.push_back(number);
    }
    int alphaState(int strokeAlpha, int fillAlpha) override { return sharedAlphaState(strokeAlpha, fillAlpha); }
    int imageName(const QImage& image) override { return sharedImageName(image); }

private:
    int newObject() {
        offsets_.push_back(0);
        return int(offsets_.size() - 1);
    }
    void startObject(int number) {
        out_->flush();
        offsets_[std::size_t(number)] = out_->size();
        out_->integer(number);
        out_->put(" 0 obj\n");
    }
    void writeObject(int number, const std::string& body) {
        startObject(number);
        out_->put(body.data(), body.size());
        out_->put("\nendobj\n");
    }
    void writeStream(int number, const std::string& dict, const std::uint8_t* data, std::size_t size) {
        startObject(number);
        out_->put(("<< " + dict + " /Length " + std::to_string(size) + " >>\nstream\n").c_str());
        out_->put(reinterpret_cast<const char*>(data), size);
        out_->put("\nendstream\nendobj\n");
    }
    void writeFlateStream(int number, const std::string& dict, const void* data, std::size_t size) {
        const std::size_t n = deflate(compressor_, data, size, deflated_, deflatedSize_);
        writeStream(number, dict + " /Filter /FlateDecode", deflated_.get(), n);
    }

    void beginPage() {
        pageStreams_.clear();
        // The content's steps to points, the page's top-left corner at the origin, y downwards.
        const double k = kPointsPerInch / dpi_ / kFine;
        content_.number(k, kFramePlaces);
        content_.put(" 0 0 ");
        content_.number(-k, kFramePlaces);
        content_.put(" 0 ");
        content_.number(heightIn_ * kPointsPerInch, 3);
        content_.put(" cm\nq\n");
        pageBegun();
    }

    void endPage() {
        content_.put("Q\n");
        content_.flush();
        // An entry a line, as other writers set a page out and as readers look for it.
        std::string page = "<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 ";
        appendNumber(page, widthIn_ * kPointsPerInch, 3);
        page += ' ';
        appendNumber(page, heightIn_ * kPointsPerInch, 3);
        page += "]\n/Resources 5 0 R\n/Contents [";
        for (const int s : pageStreams_) page += std::to_string(s) + " 0 R ";
        page.back() = ']';
        page += "\n>>";
        const int number = newObject();
        writeObject(number, page);
        pageObjects_.push_back(number);
    }

    void writeClosingObjects() {
        writeObject(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
        std::string resources = "<< /Font << /F1 4 0 R >>";
        if (!alphas_.empty()) {
            resources += " /ExtGState <<";
            for (std::size_t i = 0; i < alphas_.size(); ++i) {
                resources += " /GA" + std::to_string(i) + " << /CA ";
                appendNumber(resources, alphas_[i].first / 255.0, kColourPlaces);
                resources += " /ca ";
                appendNumber(resources, alphas_[i].second / 255.0, kColourPlaces);
                resources += " >>";
            }
            resources += " >>";
        }
        if (!images_.empty()) {
            resources += " /XObject <<";
            for (std::size_t i = 0; i < images_.size(); ++i)
                resources += " /Im" + std::to_string(i) + " " + std::to_string(images_[i]) + " 0 R";
            resources += " >>";
        }
        writeObject(kResources, resources + " >>");
        std::string kids;
        for (const int p : pageObjects_) kids += std::to_string(p) + " 0 R ";
        writeObject(kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageObjects_.size()) + " >>");
        writeObject(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
        char date[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &utc);
        writeObject(kInfo, "<< /Title " + textString(title_) + " /Creator " + textString(creator_) +
                               " /Producer " + textString(creator_) + " /CreationDate " + date + " >>");
        out_->flush();
        const std::size_t xref = out_->size();
        out_->put(("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n").c_str());
        char entry[32];
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
            out_->put(entry, 20);
        }
        out_->put(("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
                   std::to_string(xref) + "\n%%EOF\n")
                      .c_str());
    }

    // The image as an XObject of RGB samples, its alpha as a soft mask; its resource index.
    int writeImage(const QImage& img) {
        const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
        std::string samples;
        samples.reserve(std::size_t(rgb.width()) * std::size_t(rgb.height()) * 3);
        for (int y = 0; y < rgb.height(); ++y)
            samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::size_t(rgb.width()) * 3);
        const std::string size = "/Width " + std::to_string(rgb.width()) + " /Height " + std::to_string(rgb.height());
        std::string dict = "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
        if (img.hasAlphaChannel()) {
            const QImage alpha = img.convertToFormat(QImage::Format_Alpha8);
            std::string mask;
            for (int y = 0; y < alpha.height(); ++y)
                mask.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), std::size_t(alpha.width()));
            const int maskObject = newObject();
            writeFlateStream(maskObject, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                             mask.data(), mask.size());
            dict += " /SMask " + std::to_string(maskObject) + " 0 R";
        }
        const int number = newObject();
        writeFlateStream(number, dict, samples.data(), samples.size());
        images_.push_back(number);
        return int(images_.size() - 1);
    }

    double widthIn_ = 1, heightIn_ = 1;
    QString title_, creator_;
    libdeflate_compressor* compressor_;
    QByteArray bytes_;
    std::unique_ptr<ByteSink> out_;
    bool done_ = false;
    std::vector<std::size_t> offsets_;   // of each object by its number; 0 is the free head
    std::vector<int> pageObjects_, pageStreams_, images_;
    std::vector<std::pair<int, int>> alphas_;   // opacity states: stroke and fill alpha
    std::mutex shared_;   // what parts painted on other threads share: the above
    std::unique_ptr<std::uint8_t[]> deflated_;
    std::size_t deflatedSize_ = 0;
};

class PdfPartEngine final : public PdfContent {
public:
    explicit PdfPartEngine(PdfEngine& file, int dpi)
        : PdfContent(dpi), file_(file), compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {}

    const std::vector<DeflatedStream>& streams() const { return streams_; }

protected:
    // The part begins in whatever state the content before it left.
    bool beginFile() override {
        streams_.clear();
        stateLost();
        return compressor_ != nullptr;
    }
    // Only the deflated streams are kept while the part waits to be set into the page.
    bool endFile() override {
        content_.close();
        return true;
    }
    void contentFull(const char* data, std::size_t size) override {
        // Deflated straight into memory of its own: what it leaves unwritten of its room is
        // never touched.
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), size);
        DeflatedStream stream{std::make_unique_for_overwrite<std::uint8_t[]>(bound), 0};
        stream.size = libdeflate_zlib_compress(compressor_.get(), data, size, stream.bytes.get(), bound);
        streams_.push_back(std::move(stream));
    }
    int alphaState(int strokeAlpha, int fillAlpha) override { return file_.sharedAlphaState(strokeAlpha, fillAlpha); }
    int imageName(const QImage& image) override { return file_.sharedImageName(image); }

private:
    PdfEngine& file_;
    Compressor compressor_;
    std::vector<DeflatedStream> streams_;
};

}  // namespace

struct PdfFile::Parts {
    Parts(int dpi, const QString& title, const QString& creator)
        : dpi(dpi), engine(dpi, title, creator), device(engine, dpi, dpi, dpi) {}
    int dpi;
    PdfEngine engine;
    VectorDevice device;
};

PdfFile::PdfFile(int dpi, const QString& title, const QString& creator)
    : parts_(std::make_unique<Parts>(dpi, title, creator)) {}

PdfFile::~PdfFile() = default;

QPaintDevice& PdfFile::device() { return parts_->device; }

void PdfFile::setFirstPage(double widthIn, double heightIn) {
    parts_->engine.setPageSize(widthIn, heightIn);
    parts_->device.setSize(widthIn * parts_->dpi, heightIn * parts_->dpi);
}

void PdfFile::newPage(double widthIn, double heightIn) {
    parts_->engine.newPage(widthIn, heightIn);
    parts_->device.setSize(widthIn * parts_->dpi, heightIn * parts_->dpi);
}

QByteArray PdfFile::bytes() const { return parts_->engine.bytes(); }

struct PdfFile::Part::Parts {
    Parts(PdfFile& file)
        : engine(file.parts_->engine, file.parts_->dpi),
          device(engine, file.parts_->device.widthUnits(), file.parts_->device.heightUnits(), file.parts_->dpi) {}
    PdfPartEngine engine;
    VectorDevice device;
};

PdfFile::Part::Part(PdfFile& file) : parts_(std::make_unique<Parts>(file)) {}

PdfFile::Part::~Part() = default;

QPaintDevice& PdfFile::Part::device() { return parts_->device; }

void PdfFile::append(const Part& part) { parts_->engine.appendStreams(part.parts_->engine.streams()); }

}  // namespace dl
