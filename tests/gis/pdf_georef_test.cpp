// The incremental update that registers PDF pages: it finds the pages through the
// cross-reference table and a nested page tree, leaves the PDF's own bytes as they were,
// and refuses what it cannot read instead of writing a damaged file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gis/pdf_georef.h"

namespace dl::gis {
namespace {

// A PDF of two pages under a page tree of two levels, its cross-reference table made from
// the objects' offsets.
std::string twoPagePdf() {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Annots [(a >> b)] >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 792 612] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R /ID [<00ff> <00ff>] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

PageGeoref registration() {
    PageGeoref g;
    g.bbox[2] = 792, g.bbox[3] = 612;
    g.points = {{{0, 0}, {31.5, -82}}, {{792, 0}, {31.5, -81.99}}, {{792, 612}, {31.51, -81.99}}};
    g.wkt = "PROJCS[\"x (y)\"]";
    g.name = "GAWAY";
    return g;
}

// The object whose number is given, as the last cross-reference section places it.
std::string lastVersionOf(const std::string& pdf, int number) {
    const std::string header = "\n" + std::to_string(number) + " 0 obj\n";
    const std::size_t at = pdf.rfind(header);
    return at == std::string::npos ? "" : pdf.substr(at + 1, pdf.find("endobj", at) - at - 1);
}

TEST(PdfGeoref, AppendsNewVersionsOfTheRegisteredPagesOnly) {
    const std::string pdf = twoPagePdf();
    std::string err;
    const auto out = withGeoreference(pdf, {std::nullopt, registration()}, err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(out->substr(0, pdf.size()), pdf);   // the PDF as it was, untouched
    const std::string update = out->substr(pdf.size());
    EXPECT_EQ(update.find("4 0 obj"), std::string::npos);
    const std::string page = lastVersionOf(*out, 5);
    EXPECT_NE(page.find("/VP [<< /Type /Viewport /BBox [0 0 792 612] /Name (GAWAY) /Measure 7 0 R >>]"),
              std::string::npos)
        << page;
    EXPECT_NE(lastVersionOf(*out, 6).find("/WKT (PROJCS[\"x \\(y\\)\"])"), std::string::npos);
    EXPECT_NE(lastVersionOf(*out, 7).find("/GPTS [31.5 -82 31.5 -81.99 31.51 -81.99] /LPTS [0 0 1 0 1 1]"),
              std::string::npos);
    // The new section lists exactly the objects written, at their offsets.
    const std::size_t xref = std::stoul(out->substr(out->rfind("startxref") + 10));
    ASSERT_EQ(out->substr(xref, 5), "xref\n");
    const std::string table = out->substr(xref, out->find("trailer", xref) - xref);
    EXPECT_EQ(table.substr(0, 9), "xref\n5 3\n");
    for (int i = 0; i < 3; ++i) {
        const std::size_t offset = std::stoul(table.substr(9 + 20 * i, 10));
        EXPECT_EQ(out->substr(offset, std::to_string(5 + i).size() + 6), std::to_string(5 + i) + " 0 obj");
    }
    const std::string trailer = out->substr(out->rfind("trailer"));
    EXPECT_NE(trailer.find("/Size 8 /Root 1 0 R /ID [<00ff> <00ff>] /Prev " + std::to_string(pdf.find("xref\n0 6"))),
              std::string::npos)
        << trailer;
}

TEST(PdfGeoref, RefusesWhatItCannotRead) {
    const std::string pdf = twoPagePdf();
    std::string noTree = pdf;
    noTree.replace(noTree.find("/Pages 2 0 R"), 12, "/Pages 9 0 R");
    std::string badOffset = pdf;
    badOffset.replace(badOffset.rfind("startxref\n") + 10, 1, "9");
    const struct {
        const char* what;
        std::string pdf;
        std::size_t pages;
    } cases[] = {
        {"empty", "", 1},
        {"not a PDF", "startxref\n0\n%%EOF", 1},
        {"page tree missing", noTree, 1},
        {"cross-reference offset wrong", badOffset, 1},
        {"more pages than the PDF has", pdf, 3},
    };
    for (const auto& c : cases) {
        std::string err;
        const std::vector<std::optional<PageGeoref>> pages(c.pages, registration());
        EXPECT_FALSE(withGeoreference(c.pdf, pages, err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

}  // namespace
}  // namespace dl::gis
