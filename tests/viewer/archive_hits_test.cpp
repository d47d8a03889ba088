// Where a text the archive index found lies in the open drawing: the same words at the
// same place, as Find matches them; the nearest of several; none when it is not shown.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/archive_hits.h"

namespace dl {
namespace {

Entity textAt(const std::string& s, double x, double y, double h = 2) {
    return {5, Text{s, h, x, y, 0, std::nullopt, std::nullopt}};
}

TEST(ArchiveHits, TheIndexedTextIsTheOneAtItsPlace) {
    const std::vector<Entity> list = {
        textAt("LOT 7", 100, 200),                          // 0
        {1, Line{100, 200, 110, 210, 'A', std::nullopt}}, // 1
        textAt("LOT 7", 500, 600),                          // 2
        textAt("N 45^30' E", 10, 20),                       // 3
        textAt("LOT 7", 900, 900, std::nan("")),            // 4: never drawn
        textAt("lot 70", 300, 300),                         // 5
    };
    const struct {
        const char* what;
        const char* shown;
        Pt at;
        std::optional<std::size_t> found;
    } cases[] = {
        {"first of two alike", "LOT 7", {100, 200}, 0},
        {"second of two alike", "LOT 7", {500, 600}, 2},
        {"rounding aside", "LOT 7", {500.004, 599.996}, 2},
        {"degree sign for the caret", "N 45\u00b030' E", {10, 20}, 3},
        {"letter case aside", "LOT 70", {300, 300}, 5},
        {"elsewhere", "LOT 7", {100, 250}, std::nullopt},
        {"not drawn", "LOT 7", {900, 900}, std::nullopt},
        {"other words there", "LOT 8", {100, 200}, std::nullopt},
        {"no position", "LOT 7", {std::nan(""), 200}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<PlacedText> hit = indexedTextAt(list, c.shown, c.at);
        EXPECT_EQ(hit ? std::optional(hit->entity) : std::nullopt, c.found) << c.what;
    }
}

TEST(ArchiveHits, DistanceText) {
    EXPECT_EQ(distanceText(0), "inside");
    EXPECT_EQ(distanceText(12.304), "12.30 ft");
    EXPECT_EQ(distanceText(1234.5), "1234.50 ft");
}

}  // namespace
}  // namespace dl
