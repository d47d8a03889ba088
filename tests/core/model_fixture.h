// Building models from fixture-writer drawings, and picking entities out of them.
#pragma once

#include <gtest/gtest.h>

#include "core/model.h"
#include "core/pl1.h"
#include "tools/dev/fixture/fixture.h"

namespace dl::test {

inline Model build(const fx::Pl1Builder& b, const fx::Buf& pl2 = {}, const CrdPoints* crd = nullptr) {
    const fx::Buf pl1 = b.build();
    return buildModel(Bytes(pl1), Bytes(pl2), crd);
}

// A model of the given records, all on layer 1, with an optional drawing scale.
inline Model buildRecs(std::initializer_list<fx::Rec> recs, std::optional<double> scale = std::nullopt,
                       const fx::Buf& pl2 = {}, const CrdPoints* crd = nullptr) {
    fx::Pl1Builder b;
    if (scale) b.setting(1, *scale);
    for (const auto& r : recs) b.add(1, r);
    return build(b, pl2, crd);
}

template <typename T>
const T& as(const Entity& e) {
    const T* p = std::get_if<T>(&e.g);
    if (!p) throw std::runtime_error(std::string("entity is a ") + kindName(e));
    return *p;
}

inline int count(const Counters& c, const std::string& key) {
    auto it = c.find(key);
    return it == c.end() ? 0 : it->second;
}

}  // namespace dl::test
