/*
 * Reads the named files whole into an Inputs and groups them into drawings by name. Each drawing's
 * PL1 and PL2 bytes are then looked up by index into files.
 */
#include "tools/convert/inputs.h"

#include <iostream>

#include "export/loss.h"

namespace dl {

std::optional<Inputs> loadInputs(const std::vector<std::string>& paths, std::string& err) {
    Inputs in;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        auto bytes = readWholeFile(path, err);
        // The first unreadable file ends the load; readWholeFile has set err.
        if (!bytes) return std::nullopt;
        FileData f{path, std::string(baseName(path)), std::move(*bytes)};
        // Each CRD file replaces the points parsed before it, so the last CRD named wins.
        if (fileExtension(f.name) == "CRD") in.crd = parseCRD(Bytes(f.bytes));
        names.push_back(f.name);
        in.files.push_back(std::move(f));
    }
    // names is filled in the same order as files, so the indices kept in DrawingFiles pick the
    // right entry of files.
    in.drawings = groupDrawingFiles(names);
    return in;
}

std::optional<Inputs> loadDrawingInputs(const std::vector<std::string>& paths, std::string& err) {
    auto in = loadInputs(paths, err);
    // A load that read every file but found no PL1 still fails here, with its own message.
    if (in && in->drawings.empty()) {
        err = "no PL1 files among the inputs";
        return std::nullopt;
    }
    return in;
}

Bytes pl1Of(const Inputs& in, const DrawingFiles& d) { return Bytes(in.files[*d.pl1].bytes); }

Bytes pl2Of(const Inputs& in, const DrawingFiles& d) {
    return d.pl2 ? Bytes(in.files[*d.pl2].bytes) : Bytes();
}

bool sayWhatWasLost(const std::string& stem, const Model& m) {
    const std::string lost = recordsLost(m);
    // An empty text means nothing was lost, and nothing is printed.
    if (lost.empty()) return false;
    std::cerr << stem << ": incomplete \u2014 " << lost << "\n";
    return true;
}

}  // namespace dl
