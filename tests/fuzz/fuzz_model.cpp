// Building a model from arbitrary PL1, PL2 and CRD bytes. Properties: the build throws
// nothing but the PL1 reader's one whole-file failure; assembling under every toggle,
// grouping and the extents work on whatever it built.
#include <cstdlib>

#include "core/model.h"
#include "core/pl1.h"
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
    for (bool stitchOn : {false, true})
        for (bool sheetOn : {false, true}) {
            const auto list = dl::assembleModel(m, {stitchOn, sheetOn});
            const auto groups = dl::groupByLayer(list);
            std::size_t grouped = 0;
            for (const auto& g : groups) grouped += g.ents.size();
            if (grouped != list.size()) std::abort();
        }
    (void)dl::extents(m);
    return 0;
}
