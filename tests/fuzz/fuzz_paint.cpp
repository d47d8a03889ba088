// Painting whatever a drawing can hold, in whatever view the wheel and the drag can
// reach. The input is read as a small script: the view (position, scale, turn, stage
// size, painting shortcuts), an optional measurement, then entities one after another.
// Entities keep to what the model can hold (finite coordinates, positive radii, a slant
// of 1 to 45 degrees) but nothing else: sizes and positions run from zero to 1e300.
// Properties: painting returns (libFuzzer's -timeout catches a hang), touches no memory
// it does not own, and hands the painter back with nothing saved on it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "lettering/symbols.h"
#include "viewer/overlays.h"
#include "render/style.h"
#include "viewer/viewer_state.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::uint64_t bits64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | byte();
        return v;
    }
    // A finite number whose size class the input picks: survey coordinates, anything
    // a float holds, or any finite double.
    double number() {
        switch (byte() & 3) {
            case 0: return static_cast<std::int16_t>(bits16()) / 8.0;
            case 1: return static_cast<std::int32_t>(bits64() & 0xffffffffu) / 1024.0;
            case 2: {
                float f;
                const std::uint32_t b = static_cast<std::uint32_t>(bits64());
                std::memcpy(&f, &b, 4);
                return std::isfinite(f) ? f : 0;
            }
            default: {
                double d;
                const std::uint64_t b = bits64();
                std::memcpy(&d, &b, 8);
                return std::isfinite(d) ? d : 0;
            }
        }
    }
    double positive() {
        const double v = std::fabs(number());
        return v > 0 ? v : 1;
    }
    std::uint16_t bits16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    std::string text(std::size_t most) {
        std::string s;
        for (std::size_t i = byte() % (most + 1); i > 0; --i) s += static_cast<char>(32 + byte() % 95);
        return s;
    }
};

dl::Entity entity(Reader& r) {
    const int layer = static_cast<int>(r.byte() % 16) - 3;
    static const char kLineTypes[] = "ADCGHBZ";
    switch (r.byte() % 5) {
        case 0: {
            dl::Line l{r.number(), r.number(), r.number(), r.number(), kLineTypes[r.byte() % 7], std::nullopt};
            return {layer, l};
        }
        case 1: {
            dl::Pline pl;
            for (int i = 2 + r.byte() % 15; i > 0; --i) pl.pts.push_back({r.number(), r.number()});
            pl.lt = kLineTypes[r.byte() % 7];
            return {layer, pl};
        }
        case 2: {
            dl::Text t;
            t.s = r.text(12);
            t.h = r.positive();
            t.x = r.number();
            t.y = r.number();
            t.rot = r.byte() == 255 ? std::nan("") : r.number();
            if (const int ob = r.byte() % 64; ob >= 1 && ob <= 45) t.ob = ob;
            if (const int f = r.byte() % 3; f > 0) t.f = f == 1 ? 't' : 'c';
            return {layer, t};
        }
        case 3: return {layer, dl::Arc{r.number(), r.number(), r.positive(), r.number(), r.number()}};
        default: {
            const auto& table = dl::symbolTable();
            dl::Insert i;
            const std::uint8_t pick = r.byte();
            i.name = pick < table.size() ? table[pick].name : r.text(8);
            i.x = r.number();
            i.y = r.number();
            const auto scale = [&r]() -> std::optional<double> {
                switch (r.byte() % 4) {
                    case 0: return std::nullopt;
                    case 1: return 0.0;
                    case 2: return std::nan("");
                    default: return r.number();
                }
            };
            i.sx = scale();
            i.sy = scale();
            i.rotDeg = r.byte() == 255 ? std::nan("") : r.number();
            return {layer, i};
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_paint";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run and never destroyed: Qt's own statics are gone by the time
    // a static application object would be torn down at exit.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    dl::loadBundledFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    dl::ViewerState s;
    s.view.x = r.number();
    s.view.y = r.number();
    s.view.k = std::pow(10.0, static_cast<std::int8_t>(r.byte()) / 4.0);   // 1e-32 .. 1e32
    s.rotQ = r.byte() & 3;
    const int W = 1 + r.byte() % 96, H = 1 + r.byte() % 96;
    const std::uint8_t opts = r.byte();
    const dl::PaintOptions o{(opts & 1) != 0, (opts & 2) != 0, (opts & 4) != 0, (opts & 8) != 0};
    s.measOn = (opts & 16) != 0;
    s.measDone = (opts & 32) != 0;
    if (s.measOn)
        for (int i = r.byte() % 5; i > 0; --i) s.measPts.push_back({r.number(), r.number()});
    dl::Model m;
    while (!r.empty() && m.ents.size() < 64) m.ents.push_back(entity(r));
    s.model = std::move(m);
    dl::regroup(s);
    for (const dl::LayerGroup& g : s.byLayer) s.layerVis[g.layer] = (opts & 64) == 0 || g.layer % 2 == 0;

    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    const QTransform before = p.transform();
    (void)dl::paint(p, s, (opts & 128) ? dl::darkPalette() : dl::lightPalette(), W, H, o);
    if (p.transform() != before) std::abort();   // the painter comes back as it was handed over
    return 0;
}
