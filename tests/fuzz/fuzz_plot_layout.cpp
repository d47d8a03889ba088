// Laying out plots of any request and content, and reading any text as a pen-width table:
// the command line and the Plot dialog take both from users and from damaged drawings.
// Input: 1 byte of choices, then doubles (the content's centre, size and turn, the
// scale, the margin, the drawing's own sheet and a placed sheet's transform), and what
// remains as a paper name, a scale text and a pen table (split at NUL bytes).
//
// Properties: a layout either says why nothing can be plotted and has no pages, or has
// pages, one unless tiled and never more than the tiles it says the content needs, each
// of finite, positive paper at a finite, positive scale, with the world's centre landing
// on a finite place; a pen table read is within the widths a pen may have.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "plot/layout.h"
#include "plot/pens.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    double number() {
        double v = 0;
        if (n >= sizeof v) {
            std::memcpy(&v, p, sizeof v);
            p += sizeof v, n -= sizeof v;
        }
        return v;
    }
    std::string_view text() {
        const auto* s = reinterpret_cast<const char*>(p);
        std::size_t len = 0;
        while (len < n && p[len] != 0) ++len;
        const std::string_view out(s, len);
        const std::size_t used = len < n ? len + 1 : len;
        p += used, n -= used;
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choices = data[0];
    Reader in{data + 1, size - 1};

    dl::PlotContent content;
    content.centre = {in.number(), in.number()};
    content.w = in.number(), content.h = in.number(), content.turn = in.number();
    // Content is the box of what is shown, whose coordinates are numbers (extents pass
    // over the rest), turned by a quarter turn of the view.
    for (const double v : {content.centre.x, content.centre.y, content.w, content.h, content.turn})
        if (!std::isfinite(v)) return 0;
    const double feet = in.number(), margin = in.number();
    dl::Model m;
    m.sheetW = in.number(), m.sheetH = in.number();
    std::optional<dl::SheetTf> placed;
    if (choices & 0x40) placed = dl::SheetTf{in.number(), in.number(), in.number(), in.number(), in.number(), in.number()};

    dl::PlotRequest request;
    const auto& papers = dl::namedPapers();
    const std::string_view paperText = in.text();
    request.paper = (choices & 0x80) ? std::string(paperText) : papers[choices % papers.size()].name;
    if (const auto parsed = dl::parsePlotScale(in.text()); parsed && (choices & 0x08)) {
        request.scale = *parsed;
    } else {
        request.scale.kind = static_cast<dl::PlotScale::Kind>((choices >> 1) % 3);
        request.scale.feetPerInch = feet;
    }
    request.orientation = static_cast<dl::Orientation>((choices >> 4) % 3);
    if (choices & 0x20) request.margin = margin;
    request.tile = choices & 0x01;

    const dl::PlotLayout layout = dl::layoutPlot(request, content, m, placed);
    if (!layout.error.empty() && !layout.pages.empty()) std::abort();
    if (layout.error.empty()) {
        if (layout.pages.empty()) std::abort();
        if (!request.tile && layout.pages.size() != 1) std::abort();
        if (layout.across < 1 || layout.down < 1) std::abort();
        if (request.tile && layout.pages.size() > std::size_t(layout.across) * std::size_t(layout.down)) std::abort();
        for (const dl::PlotPage& page : layout.pages) {
            if (!std::isfinite(page.paperW) || !std::isfinite(page.paperH) || page.paperW <= 0 || page.paperH <= 0) std::abort();
            if (!std::isfinite(page.inchesPerFoot) || page.inchesPerFoot <= 0) std::abort();
            if (!std::isfinite(page.at.x) || !std::isfinite(page.at.y) || !std::isfinite(page.turn)) std::abort();
        }
    }

    std::string error;
    const std::string_view penText(reinterpret_cast<const char*>(in.p), in.n);
    if (const auto pens = dl::parsePenWidths(penText, error)) {
        for (const double mm : pens->mm)
            if (!(mm >= dl::kLeastPenMm && mm <= dl::kWidestPenMm)) std::abort();
        std::string again;
        if (dl::parsePenWidths(dl::penWidthsText(*pens), again) != pens) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
