#include "lettering/symbols.h"

namespace dl {

const std::vector<SymbolEntry>& symbolTable() {
    static const std::vector<SymbolEntry> table;
    return table;
}

const SymbolEntry* findSymbol(std::string_view name) {
    for (const SymbolEntry& e : symbolTable())
        if (e.name == name) return &e;
    return nullptr;
}

bool hasSymbol(std::string_view name) { return findSymbol(name) != nullptr; }

}  // namespace dl
