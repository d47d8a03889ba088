// Layer definitions and the drawing scale.
#include <cmath>

#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

// A definition needs five comma-separated fields: number, name, pen, line type and one more; a
// sixth is tolerated. Numbers are trimmed and may have leading zeros. An empty name gives NONE, an
// unreadable or empty pen gives 7, and an empty type gives A. Spaces and 0xA0 bytes are trimmed,
// and "1e1" reads as pen 10.
TEST(LayerTable, DefinitionFields) {
    struct Case {
        std::string text;
        std::optional<int> number;
        std::string name;
        double pen;
        std::string lt;
    } cases[] = {
        {" 12 ,ROAD,3,D,x", 12, "ROAD", 3, "D"},
        {"12,,0,,xy", 12, "NONE", 7, "A"},
        {"12,ROAD,abc, D ,x", 12, "ROAD", 7, "D"},
        {"007,LOTS, 2.5 ,C,,", 7, "LOTS", 2.5, "C"},
        {"9,\xa0WET\xa0,,H,", 9, "WET", 7, "H"},
        {"3,A,1e1,G,", 3, "A", 10, "G"},
        {"12,ROAD,3,D", {}, "", 0, ""},
        {"12a,ROAD,3,D,x", {}, "", 0, ""},
        {"-3,ROAD,3,D,x", {}, "", 0, ""},
        {",ROAD,3,D,x", {}, "", 0, ""},
    };
    for (const auto& c : cases) {
        Pl1Builder b;
        b.layerDef(c.text);
        auto layers = build(b).layers;
        layers.erase(kSheetLayer);  // a drawing without lines is taken as lying far from its sheet
        // Cases with no number expect the definition to be refused outright.
        if (!c.number) {
            EXPECT_TRUE(layers.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(layers.count(*c.number), 1u) << c.text;
        const LayerDef& d = layers.at(*c.number);
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.pen, c.pen) << c.text;
        EXPECT_EQ(d.lt, c.lt) << c.text;
    }
}

// The second definition of layer 5 replaces the first. A 0x1e record is taken as a definition and
// 0x1f is ignored. Neither draws, skips or notes anything, yet all four records count in nrec.
TEST(LayerTable, LaterDefinitionWinsAndDefinitionsMakeNoEntities) {
    Pl1Builder b;
    b.layerDef("5,OLD,1,A,x").layerDef("5,NEW,2,A,x");
    b.addRaw(0x1e, lineRec(10, 10, 0, 1));   // reads as a graphic record, but it's a definition
    b.addRaw(0x1f, lineRec(10, 10, 0, 1));   // passed over entirely
    const Model m = build(b);
    EXPECT_EQ(m.layers.at(5).name, "NEW");
    EXPECT_TRUE(m.ents.empty());
    EXPECT_TRUE(m.skip.empty());
    EXPECT_TRUE(m.meta.empty());
    EXPECT_EQ(m.nrec, 4);
}

// Setting 1 sets the scale only strictly between 0.1 and 10000: 0.11 and 40 are used. Both bounds,
// NaN, a negative value and an absent setting fall back to 100.
TEST(DrawingScale, SettingOneWithinItsWindow) {
    struct Case {
        std::optional<double> setting;
        double scale;
    } cases[] = {{{}, 100}, {0.1, 100}, {10000, 100}, {0.11, 0.11}, {40, 40}, {std::nan(""), 100}, {-5, 100}};
    for (const auto& c : cases) {
        // A 1-unit 'N' character shows the scale as its height.
        const Model m = buildRecs({charRec(500, 500, 1, 'A')}, c.setting);
        ASSERT_EQ(m.ents.size(), 1u);
        EXPECT_DOUBLE_EQ(as<Text>(m.ents[0]).h, c.scale);
    }
}
