// draftlens-thumbnail -s SIZE INPUT.PL1 OUTPUT.png: a preview of a drawing for file
// managers (the freedesktop thumbnailer entry calls it), drawn by the window's painter
// on white, the drawing's long side SIZE pixels. The PL2 and CRD files are found beside
// the PL1 as a folder conversion finds them; the title sheet is placed when there is one.
//
// Exit status: 0 written, 1 the drawing could not be built, 2 usage or I/O error.
#include <charconv>
#include <cmath>
#include <iostream>
#include <string>

#include <QBuffer>
#include <QImage>

#include "archive/tree.h"
#include "plot/render.h"
#include "tools/convert/files.h"

namespace {

constexpr const char* kUsage = "usage: draftlens-thumbnail -s SIZE INPUT.PL1 OUTPUT.png\n";
constexpr int kLargest = 2048;        // pixels on the long side

int fail(const std::string& msg, int status) {
    std::cerr << "draftlens-thumbnail: " << msg << "\n";
    return status;
}

std::optional<std::vector<std::uint8_t>> readIf(const std::string& path, std::string& err) {
    if (path.empty()) return std::vector<std::uint8_t>();
    return dl::readWholeFile(path, err);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "-s") return fail(std::string("wrong arguments\n") + kUsage, 2);
    const std::string sizeText = argv[2], input = argv[3], output = argv[4];
    int size = 0;
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > kLargest)
        return fail("SIZE takes pixels from 1 to 2048, not \"" + sizeText + "\"", 2);
    const auto drawing = dl::drawingOf(input);
    if (!drawing) return fail(input + ": not a PL1 file in a folder that can be read", 2);
    std::string err;
    const auto pl1 = dl::readWholeFile(drawing->pl1, err);
    const auto pl2 = pl1 ? readIf(drawing->pl2, err) : std::nullopt;
    const auto crd = pl2 ? readIf(drawing->crd, err) : std::nullopt;
    if (!crd) return fail(err, 2);

    const dl::OffscreenPainting painting("draftlens-thumbnail");

    const dl::CrdPoints points = dl::parseCRD(dl::Bytes(*crd));
    QImage image;
    try {
        image = dl::thumbnailImage(
            dl::buildModel(dl::Bytes(*pl1), dl::Bytes(*pl2), drawing->crd.empty() ? nullptr : &points), size);
    } catch (const std::exception& e) {
        return fail(input + ": " + e.what(), 1);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (!dl::writeFileAtomically(output, std::span(data, std::size_t(bytes.size())), err)) return fail(err, 2);
    return 0;
}
