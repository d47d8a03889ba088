#include <gtest/gtest.h>

#include <fstream>

#include "export/batch.h"
#include "export/export_note.h"
#include "tests/export/dxf_groups.h"
#include "tests/export/test_drawings.h"

namespace dl {
namespace {

ZipTime fixedClock() { return {2025, 3, 5, 14, 7, 9}; }

TEST(BatchTexts, ProgressPercentHalvesUp) {
    const struct {
        std::size_t i, n;
        int percent;
    } cases[] = {{0, 3, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {0, 1, 0}, {29, 200, 15}, {3, 8, 38}};
    for (const auto& c : cases) EXPECT_EQ(batchPercent(c.i, c.n), c.percent) << c.i << "/" << c.n;
}

TEST(BatchTexts, Messages) {
    EXPECT_EQ(batchProgressText(1, 3, "LOT7"), "batch 2/3: LOT7\u2026");
    const struct {
        std::uint64_t bytes;
        const char* mb;
    } sizes[] = {{0, "0.0"}, {52428, "0.0"}, {52429, "0.1"}, {262144, "0.3"}, {1048576, "1.0"}, {11010048, "10.5"}};
    for (const auto& s : sizes) EXPECT_EQ(megabytesText(s.bytes), s.mb) << s.bytes;

    BatchResult r;
    r.items = {{"A.dxf", "x"}, {"c.dxf", "y"}};
    EXPECT_EQ(batchDoneText(r, "/tmp/out.zip", 262144), "batch: 2 DXF \u2192 /tmp/out.zip (0.3 MB)");
    r.failures = {"B", "c (verify: bad number 10=1e-7 line 42)"};
    EXPECT_EQ(batchDoneText(r, "x.zip", 1048576),
              "batch: 2 DXF \u2192 x.zip (1.0 MB), failed: B, c (verify: bad number 10=1e-7 line 42)");
}

TEST(ExportNote, OkAndWarning) {
    EXPECT_EQ(exportNote("LOT7.dxf", 1535, {}), "LOT7.dxf exported, verified OK (1 KB)");
    EXPECT_EQ(exportNote("LOT7.dxf", 1536, {}), "LOT7.dxf exported, verified OK (2 KB)");
    EXPECT_EQ(exportNote("LOT7.dxf", 99, {{42, "bad number 10=1e-7"}, {50, "missing EOF"}}),
              "LOT7.dxf: WARNING bad number 10=1e-7 at line 42 \u2014 please report");
}

TEST(BatchConvert, OneDrawingEachWay) {
    const auto site = test::sitePlan(), broken = test::unreadablePlan(), tiny = test::tinyCoordinatePlan();

    const DrawingOutcome ok = convertDrawing("LOT7", Bytes(site.pl1), Bytes(site.pl2), nullptr, {});
    ASSERT_TRUE(ok.item);
    EXPECT_FALSE(ok.failure);
    EXPECT_EQ(ok.item->name, "LOT7.dxf");
    EXPECT_TRUE(ok.item->data.ends_with("0\nEOF\n"));

    const DrawingOutcome bad = convertDrawing("LOT8", Bytes(broken.pl1), Bytes(), nullptr, {});
    EXPECT_FALSE(bad.item);
    EXPECT_EQ(bad.failure, "LOT8");

    const DrawingOutcome unverified = convertDrawing("LOT9", Bytes(tiny.pl1), Bytes(), nullptr, {});
    ASSERT_TRUE(unverified.item);   // packed anyway
    ASSERT_TRUE(unverified.failure);
    EXPECT_TRUE(unverified.failure->starts_with("LOT9 (verify: bad number 10=1e-7 line ")) << *unverified.failure;
    EXPECT_TRUE(unverified.failure->ends_with(")"));
}

TEST(BatchConvert, CrdPointsResolvePointReferences) {
    const auto d = test::crdPointPlan();
    const CrdPoints crd = parseCRD(Bytes(d.crd));
    const auto countLines = [](const DrawingOutcome& o) {
        const auto g = test::groupsOf(o.item->data);
        return std::count(g.begin(), g.end(), test::Group{"0", "LINE"});
    };
    EXPECT_EQ(countLines(convertDrawing("P", Bytes(d.pl1), Bytes(), &crd, {})), 2);
    EXPECT_EQ(countLines(convertDrawing("P", Bytes(d.pl1), Bytes(), nullptr, {})), 0);
}

// The whole loop over a selection as a chooser lists it: pairing, order, failures in
// stem order, the unreadable file, and the archive read back by independent readers.
TEST(BatchConvert, SelectionToArchive) {
    const auto site = test::sitePlan(), broken = test::unreadablePlan(), tiny = test::tinyCoordinatePlan();
    struct File {
        std::string name;
        const fx::Buf* bytes;   // null: the file cannot be read
    };
    const std::vector<File> files = {
        {"lot7.pl1", &site.pl1}, {"B.PL2", &site.pl2}, {"LOT7.PL1", &site.pl1}, {"points.crd", &site.pl1},
        {"LOT7.pl2", &site.pl2}, {"LOT10.PL1", &tiny.pl1}, {"BROKEN.PL1", &broken.pl1}, {"GONE.PL1", nullptr},
        {".pl1", &site.pl1},
    };
    std::vector<std::string> names;
    for (const File& f : files) names.push_back(f.name);
    const auto plan = planBatch(names);

    std::vector<std::string> progress;
    const BatchResult r = runBatch(
        plan,
        [&](std::size_t i) -> std::optional<Bytes> {
            if (!files[i].bytes) return std::nullopt;
            return Bytes(*files[i].bytes);
        },
        nullptr, {true, true},
        [&](std::size_t i, std::size_t n, const std::string& stem) { progress.push_back(batchProgressText(i, n, stem)); });

    EXPECT_EQ(progress, (std::vector<std::string>{"batch 1/6: \u2026",
                                                  "batch 2/6: BROKEN\u2026", "batch 3/6: GONE\u2026",
                                                  "batch 4/6: LOT10\u2026", "batch 5/6: LOT7\u2026",
                                                  "batch 6/6: lot7\u2026"}));
    std::vector<std::string> entries;
    for (const ZipItem& it : r.items) entries.push_back(it.name);
    EXPECT_EQ(entries, (std::vector<std::string>{".dxf", "LOT10.dxf", "LOT7.dxf", "lot7.dxf"}));
    ASSERT_EQ(r.failures.size(), 3u);
    EXPECT_EQ(r.failures[0], "BROKEN");
    EXPECT_EQ(r.failures[1], "GONE");
    EXPECT_TRUE(r.failures[2].starts_with("LOT10 (verify: bad number 10=1e-7 line "));
    // LOT7 has its PL2 and lot7 has none: the pooled texts are only in LOT7.
    EXPECT_NE(r.items[2].data.find("LOT 7"), std::string::npos);
    EXPECT_EQ(r.items[3].data.find("LOT 7"), std::string::npos);

    const PackedBatch p = packBatch(r, fixedClock);
    ASSERT_EQ(p.error, "");
    const std::string path = test::outputPath("batch.zip");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p.zip.data()),
                                                static_cast<std::streamsize>(p.zip.size()));
    // LOT10's tiny coordinate is written in exponent form, which ezdxf reads; the rest
    // must pass its audit.
    EXPECT_EQ(test::readBack("zip", path), "");
}

// The stepper as the window drives it, one step per event: before each step the text
// and fill the window shows, 100 once finished; each step reads only its own drawing's
// files; the toggles of each step apply to its drawing alone; and the result is the
// whole loop's.
TEST(BatchConvert, SteppedOneDrawingAtATime) {
    const auto site = test::sitePlan(), broken = test::unreadablePlan();
    const std::vector<std::pair<std::string, const fx::Buf*>> files = {
        {"B.PL2", &site.pl2}, {"GONE.PL1", nullptr}, {"B.PL1", &site.pl1}, {"A.PL1", &broken.pl1}, {"C.PL1", &site.pl1},
    };
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    std::vector<std::size_t> reads;
    const BatchFileReader read = [&](std::size_t i) -> std::optional<Bytes> {
        reads.push_back(i);
        if (!files[i].second) return std::nullopt;
        return Bytes(*files[i].second);
    };
    const Toggles plain{}, sheet{false, true};

    BatchStepper run(planBatch(names));
    std::vector<std::string> shown;
    std::vector<std::vector<std::size_t>> readsPerStep;
    while (!run.finished()) {
        shown.push_back(run.progressText() + " " + std::to_string(run.percent()));
        reads.clear();
        run.step(read, nullptr, run.index() == 2 ? sheet : plain);   // the sheet toggled on for C alone
        readsPerStep.push_back(reads);
    }
    EXPECT_EQ(run.percent(), 100);
    EXPECT_EQ(shown, (std::vector<std::string>{"batch 1/4: A\u2026 0", "batch 2/4: B\u2026 25", "batch 3/4: C\u2026 50",
                                               "batch 4/4: GONE\u2026 75"}));
    EXPECT_EQ(readsPerStep, (std::vector<std::vector<std::size_t>>{{3}, {2, 0}, {4}, {1}}));
    const BatchResult& r = run.result();
    EXPECT_EQ(r.failures, (std::vector<std::string>{"A", "GONE"}));
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[1].data, convertDrawing("C", Bytes(site.pl1), Bytes(), nullptr, sheet).item->data);
    EXPECT_NE(r.items[1].data, convertDrawing("C", Bytes(site.pl1), Bytes(), nullptr, plain).item->data);

    const BatchResult whole = runBatch(planBatch(names), read, nullptr, plain);
    EXPECT_EQ(whole.failures, r.failures);
    ASSERT_EQ(whole.items.size(), 2u);
    EXPECT_EQ(whole.items[0].name, r.items[0].name);
    EXPECT_EQ(whole.items[0].data, r.items[0].data);
}

TEST(BatchConvert, NothingToPack) {
    EXPECT_TRUE(planBatch({"A.CRD", "B.PL2", "notes.txt"}).empty());
    BatchResult r;
    addOutcome(r, unreadableDrawing("A"));
    EXPECT_EQ(packBatch(r, fixedClock).error, kBatchNothingConvertedText);
    EXPECT_EQ(r.failures, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace dl
