// Building a model from arbitrary PL1, PL2 and CRD bytes, then exporting it. Properties:
// - the build throws nothing but the PL1 reader's one whole-file failure, and no record
//   is counted as a failed decode (":ex", which only an internal fault produces);
// - assembling under every toggle, grouping and the extents work on whatever it built;
// - the DXF text of every assembled list is well formed: the verifier may only object
//   to values (numbers too small, too large or not finite for plain decimals, sizes of
//   zero), and when every number written is one a plain decimal can carry, it passes.
#include <cstdlib>
#include <string>

#include "core/model.h"
#include "core/pl1.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "tests/fuzz/dxf_property.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = dl::fuzz::splitDrawing(data, size);
    const dl::CrdPoints crd = dl::parseCRD(in.crd);
    const bool withPool = in.flags & 1, withCrd = in.flags & 2;
    dl::Model m;
    try {
        m = dl::buildModel(in.pl1, withPool ? in.pl2 : dl::Bytes(), withCrd ? &crd : nullptr);
    } catch (const dl::Pl1Error&) {
        return 0;
    }
    // At most 23 entities per record (a scale bar); an 'l' line gives 4.
    if (m.nrec < 0 || m.ents.size() > 23 * static_cast<std::size_t>(m.nrec))
        std::abort();
    for (const auto& [key, n] : m.skip)
        if (key.size() >= 3 && key.compare(key.size() - 3, 3, ":ex") == 0) std::abort();
    for (bool stitchOn : {false, true})
        for (bool sheetOn : {false, true}) {
            const auto list = dl::assembleModel(m, {stitchOn, sheetOn});
            const auto groups = dl::groupByLayer(list);
            std::size_t grouped = 0;
            for (const auto& g : groups) grouped += g.ents.size();
            if (grouped != list.size()) std::abort();
            const std::string text = dl::toDXF(list, m.layers);
            dl::fuzz::requireSoundDxf(text, dl::checkDXF(text), dl::fuzz::plainlyWritable(list));
        }
    (void)dl::extents(m);
    return 0;
}
