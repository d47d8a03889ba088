// The plot's own SVG and PDF writers against Qt's generators: the same pages, rendered to
// pixels by independent readers (Qt's SVG renderer, poppler's pdftoppm), on the sample
// drawing and on a small drawing with every entity kind tiled over several pages; and
// what readers need of the files (an XML parser, pdfinfo and pdftotext).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include "core/thread_crew.h"
#include "core/version.h"
#include "plot/pdf_engine.h"
#include "plot/render.h"
#include "plot/svg_engine.h"
#include "render/style.h"
#include "tests/export/test_drawings.h"
#include "tools/dev/sample/site_plan.h"

namespace dl {
namespace {

const OffscreenPainting& painting() {
    static const OffscreenPainting p("plot_vector_tests");
    return p;
}

Model modelOf(const test::DrawingBytes& d) {
    const CrdPoints crd = d.crd.empty() ? CrdPoints{} : parseCRD(Bytes(d.crd));
    return buildModel(Bytes(d.pl1), Bytes(d.pl2), d.crd.empty() ? nullptr : &crd);
}

Model sampleModel() {
    const auto read = [](const char* ext) {
        std::ifstream in(std::string(DL_SAMPLES_DIR "/SITEPLAN.") + ext, std::ios::binary);
        return fx::Buf(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return modelOf({read("PL1"), read("PL2"), read("CRD")});
}

PlotJob jobOf(const Scene& s, const char* paper, PlotScale scale, bool tile) {
    PlotRequest request;
    request.paper = paper;
    request.scale = scale;
    request.tile = tile;
    return PlotJob{&s, "TEST", layoutFor(s, request, wholeDrawing(s, 0).value_or(PlotContent{}))};
}

PlotJob onePage(const PlotJob& job, std::size_t page) {
    PlotJob one = job;
    one.layout.pages = {job.layout.pages.at(page)};
    return one;
}

// The page as Qt's own SVG generator writes it, painted the same way.
QByteArray qtSvg(const PlotJob& job, const PlotLook& look) {
    const PlotPage& page = job.layout.pages.front();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(int(kSvgDpi));
    const QSizeF size(page.paperW * kSvgDpi, page.paperH * kSvgDpi);
    svg.setSize(size.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    QPainter p(&svg);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    paintPlotPage(p, job, page, look, kSvgDpi, true, true);
    p.end();
    return bytes;
}

// The page painted straight onto an image by the same painter (as a PNG plot is).
QImage rasterPixels(const PlotJob& job, const PlotLook& look, double scale) {
    const PlotPage& page = job.layout.pages.front();
    QImage image(QSize(int(std::lround(page.paperW * kSvgDpi * scale)), int(std::lround(page.paperH * kSvgDpi * scale))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintPlotPage(p, job, page, look, kSvgDpi * scale, true, true);
    return image;
}

QImage svgPixels(const QByteArray& svg, double scale) {
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    const QSize size = (renderer.viewBoxF().size() * scale).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return image;
}

// How two renderings differ: the share of pixels that are clearly dark in one and not in
// the other, and of the dark ones in all.
struct PixelDiff {
    double differing = 0, dark = 0;
};

PixelDiff compare(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size() || a.isNull()) return {1, 0};
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8), y = b.convertToFormat(QImage::Format_Grayscale8);
    long long differing = 0, dark = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar* p = x.constScanLine(r);
        const uchar* q = y.constScanLine(r);
        for (int c = 0; c < x.width(); ++c) {
            dark += p[c] < 128;
            differing += std::abs(int(p[c]) - int(q[c])) > 128;
        }
    }
    const double n = double(x.width()) * x.height();
    return {differing / n, dark / n};
}

// A folder of this process's own for the files the command line readers read, removed
// when the tests end.
class FileFolder : public ::testing::Environment {
public:
    static std::filesystem::path path() {
        return std::filesystem::temp_directory_path() / ("plot_vector_tests." + std::to_string(getpid()));
    }
    void TearDown() override { std::filesystem::remove_all(path()); }
};
const auto* const kFolder = ::testing::AddGlobalTestEnvironment(new FileFolder);

// A file written to the test's folder, for the command line readers.
std::string written(const QByteArray& bytes, const std::string& name) {
    std::filesystem::create_directories(FileFolder::path());
    const std::string path = (FileFolder::path() / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    return path;
}

bool runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The pages as Qt's own PDF writer writes them, painted the same way.
QByteArray qtPdf(const std::vector<PlotJob>& jobs, const PlotLook& look) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(int(kPdfDpi));
    pdf.setTitle("TEST");
    EXPECT_TRUE(paintPlotPages(pdf, jobs, look));
    return bytes;
}

// A page of a PDF as poppler renders it at `dpi`, in grey or in colour.
QImage pdfPixels(const QByteArray& pdf, int page, int dpi, const std::string& name, bool grey = true) {
    const std::string path = written(pdf, name + ".pdf");
    const std::string out = path + "-" + std::to_string(page);
    EXPECT_TRUE(runs(std::string("pdftoppm -singlefile ") + (grey ? "-gray" : "") + " -r " + std::to_string(dpi) +
                     " -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + path + " " + out));
    return QImage(QString::fromStdString(out + (grey ? ".pgm" : ".ppm")));
}

// What a command's standard output says.
std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// The letters pdftotext finds on a page, sorted: where it parts the words depends on the
// font's widths, which differ between the writers.
std::string pdfLetters(const QByteArray& pdf, int page, const std::string& name) {
    const std::string path = written(pdf, name + ".pdf"), p = std::to_string(page);
    std::string letters = outputOf("pdftotext -f " + p + " -l " + p + " " + path + " -");
    std::erase_if(letters, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The pages and their sizes, and the title, as pdfinfo reads them.
std::string pdfFacts(const QByteArray& pdf, const std::string& name) {
    const std::string path = written(pdf, name + ".pdf");
    std::string facts;
    const std::string all = outputOf("pdfinfo -f 1 -l 99 " + path);
    std::size_t at = 0;
    for (std::size_t end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = all.substr(at, end - at);
        if (line.starts_with("Title:") || line.starts_with("Pages:") || line.starts_with("Page "))
            facts += line + "\n";
    }
    return facts;
}

std::vector<std::pair<std::string, Model>> drawings() {
    std::vector<std::pair<std::string, Model>> out;
    out.emplace_back("sample", sampleModel());
    out.emplace_back("every kind", modelOf(test::sitePlan()));
    return out;
}

// Qt's generator is the reference in colour; in black and white it writes the dashes of
// some thin pens in widths rather than in units, so there the fitted page is held to the
// image Qt's painter paints of it, as the window and a PNG plot show it.
TEST(PlotVector, SvgPagesMatchQtsGenerator) {
    painting();
    PlotLook colour;
    colour.color = true;
    for (auto& [name, model] : drawings()) {
        const Scene s = sceneOf(std::move(model), {false, true});
        // Fitted on one page, and tiled over several at a scale that needs them.
        const PlotJob fit = jobOf(s, "letter", {PlotScale::Fit, 0}, false);
        const PlotJob tiles = jobOf(s, "letter", {PlotScale::Feet, fit.layout.feetPerInch / 2}, true);
        ASSERT_EQ(fit.layout.pages.size(), 1u) << name;
        ASSERT_GT(tiles.layout.pages.size(), 1u) << name;
        for (std::size_t i = 0; i < tiles.layout.pages.size() + 1; ++i) {
            SCOPED_TRACE(name + ", page " + std::to_string(i));
            const PlotJob job = i == 0 ? fit : onePage(tiles, i - 1);
            const QByteArray ours = plotSvg(job, colour, "TEST");
            EXPECT_TRUE(runs("xmllint --noout " + written(ours, "page.svg")));
            const PixelDiff d = compare(svgPixels(ours, 2), svgPixels(qtSvg(job, colour), 2));
            EXPECT_GT(d.dark, 0.002);
            EXPECT_LT(d.differing, 0.0002);
        }
        const PixelDiff d = compare(svgPixels(plotSvg(fit, {}, "TEST"), 2), rasterPixels(fit, {}, 2));
        EXPECT_GT(d.dark, 0.002) << name;
        EXPECT_LT(d.differing, 0.0002) << name;
    }
}

TEST(PlotVector, PdfPagesMatchQtsWriter) {
    painting();
    PlotLook colour;
    colour.color = true;
    for (auto& [name, model] : drawings()) {
        const Scene s = sceneOf(std::move(model), {false, true});
        const PlotJob fit = jobOf(s, "letter", {PlotScale::Fit, 0}, false);
        const PlotJob tiles = jobOf(s, "letter", {PlotScale::Feet, fit.layout.feetPerInch / 2}, true);
        ASSERT_GT(tiles.layout.pages.size(), 1u) << name;
        const std::vector<PlotJob> jobs = {fit, tiles};
        for (const PlotLook& look : {PlotLook{}, colour}) {
            const QByteArray ours = plotPdf(jobs, look, "TEST"), qt = qtPdf(jobs, look);
            for (std::size_t i = 1; i <= tiles.layout.pages.size() + 1; ++i) {
                SCOPED_TRACE(name + ", page " + std::to_string(i) + (look.color ? ", in colour" : ""));
                const QImage a = pdfPixels(ours, int(i), 150, "ours"), b = pdfPixels(qt, int(i), 150, "qt");
                const PixelDiff d = compare(a, b);
                EXPECT_GT(d.dark, 0.002);
                EXPECT_LT(d.differing, 0.0003);
                EXPECT_EQ(pdfLetters(ours, int(i), "ours"), pdfLetters(qt, int(i), "qt"));
            }
            EXPECT_EQ(pdfFacts(ours, "ours"), pdfFacts(qt, "qt"));
        }
    }
}

// A large page is painted in spans at once, each into content streams of its own that
// begin in the page's initial state, with what lettering may still spend passed on. Painted
// while the painting crew is busy, the same page is painted in one piece: the two draw and
// read the same, pen by pen and dash by dash, and so does lettering past its budget, where
// the spans after the one it runs out in are painted again as one painting does them.
TEST(PlotVector, PdfPaintedInSpansDrawsAsInOnePiece) {
    painting();
    const sample::SitePlanFiles plan = sample::makeSitePlan({10000, 1, true});
    const CrdPoints crd = parseCRD(Bytes(plan.crd));
    std::pair<std::string, Model> drawings[] = {
        {"site plan", buildModel(Bytes(plan.pl1), Bytes(plan.pl2), &crd)},
        {"lettering past its budget", buildModel(Bytes(fx::glyphBombPl1(4000)), Bytes(fx::glyphBombPool().b), nullptr)},
    };
    PlotLook colour;
    colour.color = true;
    for (auto& [name, model] : drawings) {
        SCOPED_TRACE(name);
        const Scene s = sceneOf(std::move(model), {false, true});
        const std::vector<PlotJob> jobs = {jobOf(s, "letter", {PlotScale::Fit, 0}, false)};
        const QByteArray spans = plotPdf(jobs, colour, "TEST");
        QByteArray whole;
        const std::function<void(int)> busy = [&](int) { whole = plotPdf(jobs, colour, "TEST"); };
        ASSERT_TRUE(ThreadCrew::get().run(1, busy));
        // The page's content is in more streams when painted in spans.
        EXPECT_GT(spans.count("endstream"), whole.count("endstream"));
        const QImage a = pdfPixels(spans, 1, 100, "spans", false), b = pdfPixels(whole, 1, 100, "whole", false);
        ASSERT_FALSE(a.isNull());
        EXPECT_TRUE(a == b);
        EXPECT_GT(compare(a, a).dark, 0.002);   // not blank
        const std::string path = written(spans, "spans.pdf");
        EXPECT_EQ(outputOf("pdftotext " + path + " - 2>&1"), outputOf("pdftotext " + written(whole, "whole.pdf") + " - 2>&1"));
        EXPECT_EQ(outputOf("pdftoppm -r 10 " + path + " 2>&1 >/dev/null"), "");   // read without complaint
    }
}

// Plots draw no images, but whatever paints on the writers may: an image lands where the
// painter puts it, its transparency kept.
TEST(PlotVector, ImagesLandWhereThePainterPutsThem) {
    painting();
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 128));   // half blue over the white
    image.setPixel(0, 1, qRgba(0, 255, 0, 255));   // the lower row green
    image.setPixel(1, 1, qRgba(0, 255, 0, 255));
    const auto paint = [&](QPaintDevice& device, double dpi) {
        QPainter p(&device);
        p.fillRect(QRectF(0, 0, 3 * dpi, dpi), Qt::white);
        p.drawImage(QRectF(dpi, 0, 2 * dpi, dpi), image);   // the right two inches of a 3 x 1 page
    };
    SvgFile svg(3, 1, 96, "T", "D");
    paint(svg.device(), 96);
    PdfFile pdf(1200, "T", "D");
    pdf.setFirstPage(3, 1);
    paint(pdf.device(), 1200);
    for (const QImage& pixels : {svgPixels(svg.bytes(), 1), pdfPixels(pdf.bytes(), 1, 96, "image", false)}) {
        ASSERT_EQ(pixels.size(), QSize(288, 96));
        const auto near = [&](int x, int y, QRgb want) {
            const QRgb got = pixels.pixel(x, y);
            return std::abs(qRed(got) - qRed(want)) <= 3 && std::abs(qGreen(got) - qGreen(want)) <= 3 &&
                   std::abs(qBlue(got) - qBlue(want)) <= 3;
        };
        EXPECT_TRUE(near(48, 48, qRgb(255, 255, 255)));
        EXPECT_TRUE(near(144, 24, qRgb(255, 0, 0)));
        EXPECT_TRUE(near(240, 24, qRgb(127, 127, 255)));
        EXPECT_TRUE(near(144, 72, qRgb(0, 255, 0)));
    }
}

// Text that the formats must escape, with a control character (damaged drawings hold
// them) and a degree sign, comes back as it was set.
TEST(PlotVector, TextComesBackFromEachFormat) {
    painting();
    const QString text = QString::fromLatin1("N 12\xb0 A&B <(x)> \\ \x01 \"Q\"");
    const auto paint = [&](QPaintDevice& device, double dpi) {
        QPainter p(&device);
        QFont font = monoFont(100);
        font.setPixelSize(int(dpi / 4));
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 0));   // invisible, as searchable text is set
        p.drawText(QPointF(dpi / 2, dpi / 2), text);
    };
    SvgFile svg(4, 1, 96, "T<&>", "D");
    paint(svg.device(), 96);
    const std::string svgPath = written(svg.bytes(), "text.svg");
    EXPECT_TRUE(runs("xmllint --noout " + svgPath));
    EXPECT_NE(outputOf("xmllint --xpath 'string(//*[local-name()=\"text\"])' " + svgPath).find("N 12\xc2\xb0 A&B <(x)> \\   \"Q\""),
              std::string::npos);
    PdfFile pdf(1200, "T", "D");
    pdf.setFirstPage(4, 1);
    paint(pdf.device(), 1200);
    const std::string words = outputOf("pdftotext " + written(pdf.bytes(), "text.pdf") + " -");
    EXPECT_NE(words.find("N 12\xc2\xb0 A&B <(x)> \\"), std::string::npos) << words;
}

}  // namespace
}  // namespace dl
