// gen-sample: writes the generated site plan as NAME.PL1, NAME.PL2 and NAME.CRD.
//
//   gen-sample OUTDIR [--name NAME] [--records N] [--seed S] [--lettering]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/dev/sample/site_plan.h"

namespace {

// The file is truncated first; the result is the stream's state after the write, so it is false
// when the file could not be opened or written.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: gen-sample OUTDIR [--name NAME] [--records N] [--seed S] [--lettering]\n";
    return 2;
}

}  // namespace

// --lettering takes no value; every other option needs one, so a missing value, an unknown option
// or an unreadable number prints the usage and exits with 2.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string dir = argv[1], name = "SITEPLAN";
    dl::sample::SitePlanOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lettering") {
            o.lettering = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        // std::stoul throws on text that is not a number, which the catch turns into the usage
        // message.
        try {
            if (a == "--name") name = v;
            else if (a == "--records") o.records = std::stoul(v);
            else if (a == "--seed") o.seed = static_cast<std::uint32_t>(std::stoul(v));
            else return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    const auto files = dl::sample::makeSitePlan(o);
    const std::string base = dir + "/" + name;
    // The writes stop at the first one that fails; any file already written stays on disk.
    if (!writeFile(base + ".PL1", files.pl1) || !writeFile(base + ".PL2", files.pl2) || !writeFile(base + ".CRD", files.crd)) {
        std::cerr << "gen-sample: cannot write into " << dir << "\n";
        return 2;
    }
    return 0;
}
