/*
 * Builds the symbol library once, the point markers followed by the figures, and keeps a
 * name-sorted index of pointers into it so lookups can binary-search.
 */
#include "lettering/symbols.h"

#include <algorithm>

#include "lettering/symbol_parts.h"

namespace dl {
namespace {

struct Library {
    std::vector<SymbolEntry> entries;
    std::vector<const SymbolEntry*> byName;  // the same entries, sorted by name
};

Library buildLibrary() {
    Library lib;
    lib.entries = sym::pointMarkers();
    for (SymbolEntry& e : sym::figures()) lib.entries.push_back(std::move(e));
    // The pointers are taken only after every entry has been appended, so no later reallocation
    // can leave them dangling.
    for (const SymbolEntry& e : lib.entries) lib.byName.push_back(&e);
    std::sort(lib.byName.begin(), lib.byName.end(),
              [](const SymbolEntry* a, const SymbolEntry* b) { return a->name < b->name; });
    return lib;
}

const Library& library() {
    static const Library lib = buildLibrary();
    return lib;
}

}  // namespace

const std::vector<SymbolEntry>& symbolTable() { return library().entries; }

const SymbolEntry* findSymbol(std::string_view name) {
    const std::vector<const SymbolEntry*>& index = library().byName;
    auto it = std::lower_bound(index.begin(), index.end(), name,
                               [](const SymbolEntry* e, std::string_view n) { return e->name < n; });
    // lower_bound finds the first name not less than the key, so an exact comparison is still
    // needed to reject a near miss.
    return (it != index.end() && (*it)->name == name) ? *it : nullptr;
}

bool hasSymbol(std::string_view name) { return findSymbol(name) != nullptr; }

}  // namespace dl
