/*
 * Tests the batch export of PL1/PL2 drawings to DXF, from the progress, size and summary texts
 * through converting one drawing to running a whole selection and packing the zip archive. A
 * selection is a list of file names; planBatch turns it into drawings that hold indices into that
 * list. runBatch calls back with an index to read each file and reports progress per drawing in
 * plan order. packBatch then builds the archive with fixedClock, so archives from separate runs
 * compare byte for byte. Entries are checked by inflating them with libdeflate and by an external
 * read-back script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <libdeflate.h>

#include "export/batch.h"
#include "export/export_note.h"
#include "tests/export/dxf_groups.h"
#include "tests/export/fixed_clock.h"
#include "tests/export/test_drawings.h"

namespace dl {
namespace {

using test::fixedClock;

// The text of an entry compressed ahead.
std::string inflated(const ZipEntry& e) {
    // Sized to the entry's stated length: with no actual-size pointer, libdeflate succeeds only
    // when the output fills exactly this many bytes, so a wrong size also fails the check.
    std::string text(e.size, '\0');
    auto* d = libdeflate_alloc_decompressor();
    const auto ok = libdeflate_deflate_decompress(d, e.deflated.data(), e.deflated.size(), text.data(), text.size(),
                                                  nullptr);
    // Freed before the check; the text is returned even on failure, so the caller's own checks
    // still report.
    libdeflate_free_decompressor(d);
    EXPECT_EQ(ok, LIBDEFLATE_SUCCESS) << e.name;
    return text;
}

TEST(BatchTexts, ProgressPercentHalvesUp) {
    const struct {
        std::size_t i, n;
        int percent;
    } cases[] = {{0, 3, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {0, 1, 0}, {29, 200, 15}, {3, 8, 38}};
    for (const auto& c : cases) EXPECT_EQ(batchPercent(c.i, c.n), c.percent) << c.i << "/" << c.n;
}

TEST(BatchTexts, Messages) {
    // The index is 0-based and the text counts from 1, so index 1 of 3 shows 2/3.
    EXPECT_EQ(batchProgressText(1, 3, "LOT7"), "batch 2/3: LOT7\u2026");
    const struct {
        std::uint64_t bytes;
        const char* mb;
    } sizes[] = {{0, "0.0"}, {52428, "0.0"}, {52429, "0.1"}, {262144, "0.3"}, {1048576, "1.0"}, {11010048, "10.5"}};
    for (const auto& s : sizes) EXPECT_EQ(megabytesText(s.bytes), s.mb) << s.bytes;

    BatchResult r;
    // Only the number of entries reaches the text, not their names.
    r.entries = {ZipEntry{"A.dxf", 0, 0, {}}, ZipEntry{"c.dxf", 0, 0, {}}};
    EXPECT_EQ(batchDoneText(r, "/tmp/out.zip", 262144), "batch: 2 DXF \u2192 /tmp/out.zip (0.3 MB)");
    // Failures keep the order given and follow the size; incomplete drawings come after them.
    r.failures = {"B", "c (verify: bad number 10=1e-7 line 42)"};
    EXPECT_EQ(batchDoneText(r, "x.zip", 1048576),
              "batch: 2 DXF \u2192 x.zip (1.0 MB), failed: B, c (verify: bad number 10=1e-7 line 42)");
    r.incomplete = {"A (nothing to draw)"};
    EXPECT_EQ(batchDoneText(r, "x.zip", 1048576),
              "batch: 2 DXF \u2192 x.zip (1.0 MB), failed: B, c (verify: bad number 10=1e-7 line 42), "
              "incomplete: A (nothing to draw)");
}

// Only a whole drawing whose DXF verified is called verified OK.
TEST(ExportNote, SaysWhatBecameOfTheDrawing) {
    // The expected notes treat a zero first count as nothing to draw, as in DrawingLoss{} and
    // emptyAndCut.
    const DrawingLoss whole{12, 0, 0, false, 0};
    DrawingLoss cutAndUnread = whole;
    // The note expects 3 unread records from 5 skipped and 2 needing points, so the skipped count
    // includes those needing points.
    cutAndUnread.skipped = 5, cutAndUnread.needPoints = 2, cutAndUnread.cut = true;
    DrawingLoss emptyAndCut{0, 0, 0, true, 0};
    DrawingLoss leftOut = whole;
    leftOut.leftOut = 1;
    const std::vector<DxfIssue> none, bad{{42, "bad number 10=1e-7"}, {50, "missing EOF"}};
    const struct {
        std::size_t length;
        const std::vector<DxfIssue>& issues;
        DrawingLoss loss;
        const char* note;
        bool whole;
    } cases[] = {
        {1535, none, whole, "LOT7.dxf exported, verified OK (1 KB)", true},
        {1536, none, whole, "LOT7.dxf exported, verified OK (2 KB)", true},
        {99, bad, whole, "LOT7.dxf: WARNING bad number 10=1e-7 at line 42 \u2014 please report", false},
        {99, bad, DrawingLoss{}, "LOT7.dxf: WARNING bad number 10=1e-7 at line 42 \u2014 please report", false},
        {600, none, DrawingLoss{}, "LOT7.dxf written, but the drawing holds nothing to draw (1 KB)", false},
        {600, none, emptyAndCut,
         "LOT7.dxf written, but the drawing holds nothing to draw; the PL1 file stops short (1 KB)", false},
        {2048, none, cutAndUnread,
         "LOT7.dxf exported, verified, but incomplete: 2 records need points the PL2 and CRD files do not give; "
         "3 records could not be read; the PL1 file stops short (2 KB)", false},
        {2048, none, leftOut,
         "LOT7.dxf exported, verified, but incomplete: 1 entity with values no reader can place left out of the "
         "DXF (2 KB)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportNote("LOT7.dxf", c.length, c.issues, c.loss), c.note);
        // exportIsWhole must agree with the note: only the two plain "verified OK" cases count as
        // whole.
        EXPECT_EQ(exportIsWhole(c.issues, c.loss), c.whole) << c.note;
    }
    EXPECT_EQ(verdictIssue(emptyAndCut), "nothing to draw; the PL1 file stops short");
}

TEST(BatchConvert, OneDrawingEachWay) {
    const auto site = test::sitePlan(), broken = test::unreadablePlan(), tiny = test::tinyCoordinatePlan();

    // No CRD points and default toggles.
    const DrawingOutcome ok = convertDrawing("LOT7", Bytes(site.pl1), Bytes(site.pl2), nullptr, {});
    ASSERT_TRUE(ok.item);
    EXPECT_FALSE(ok.failure);
    EXPECT_EQ(ok.item->name, "LOT7.dxf");
    EXPECT_TRUE(ok.item->data.ends_with("0\nEOF\n"));

    // A drawing that cannot be converted gives no item, and its failure is its bare stem.
    const DrawingOutcome bad = convertDrawing("LOT8", Bytes(broken.pl1), Bytes(), nullptr, {});
    EXPECT_FALSE(bad.item);
    EXPECT_EQ(bad.failure, "LOT8");

    // The tiny coordinate is written as 1e-7, which the verifier rejects; the item is still kept,
    // and the failure names the stem, the issue and its line.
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
    // With the CRD table the two point references become LINEs; without it none are drawn, the
    // loss counts both, and the drawing is judged empty.
    EXPECT_EQ(countLines(convertDrawing("P", Bytes(d.pl1), Bytes(), &crd, {})), 2);
    const DrawingOutcome without = convertDrawing("P", Bytes(d.pl1), Bytes(), nullptr, {});
    EXPECT_EQ(countLines(without), 0);
    EXPECT_EQ(without.loss.needPoints, 2);   // said, not hidden
    EXPECT_EQ(verdictOf(without.loss), DrawingVerdict::Empty);
}

// The whole loop over a selection as a chooser lists it: pairing, order, failures in
// stem order, the unreadable file, and the archive read back by independent readers.
TEST(BatchConvert, SelectionToArchive) {
    const auto site = test::sitePlan(), broken = test::unreadablePlan(), tiny = test::tinyCoordinatePlan();
    struct File {
        std::string name;
        const fx::Buf* bytes;   // null: the file cannot be read
    };
    // Pairing goes by stem, which is compared case for case, while the extension case does not
    // matter: LOT7.pl2 joins LOT7.PL1, lot7.pl1 stays its own drawing, B.PL2 has no PL1 and
    // points.crd is no drawing, so 6 drawings result. The stem of .pl1 is empty.
    const std::vector<File> files = {
        {"lot7.pl1", &site.pl1}, {"B.PL2", &site.pl2}, {"LOT7.PL1", &site.pl1}, {"points.crd", &site.pl1},
        {"LOT7.pl2", &site.pl2}, {"LOT10.PL1", &tiny.pl1}, {"BROKEN.PL1", &broken.pl1}, {"GONE.PL1", nullptr},
        {".pl1", &site.pl1},
    };
    std::vector<std::string> names;
    for (const File& f : files) names.push_back(f.name);
    const auto plan = planBatch(names);

    std::vector<std::string> progress;
    BatchResult r = runBatch(
        plan,
        [&](std::size_t i) -> std::optional<Bytes> {
            if (!files[i].bytes) return std::nullopt;
            return Bytes(*files[i].bytes);
        },
        nullptr, {true, true},
        [&](std::size_t i, std::size_t n, const std::string& stem) { progress.push_back(batchProgressText(i, n, stem)); });

    // Plan order is byte order of stems: the empty stem first, uppercase before lowercase, and
    // LOT10 before LOT7 because '1' sorts before '7'.
    EXPECT_EQ(progress, (std::vector<std::string>{"batch 1/6: \u2026",
                                                  "batch 2/6: BROKEN\u2026", "batch 3/6: GONE\u2026",
                                                  "batch 4/6: LOT10\u2026", "batch 5/6: LOT7\u2026",
                                                  "batch 6/6: lot7\u2026"}));
    std::vector<std::string> entries;
    for (const ZipEntry& e : r.entries) entries.push_back(e.name);
    // BROKEN and GONE give no entry; LOT10 is packed although it failed verifying.
    EXPECT_EQ(entries, (std::vector<std::string>{".dxf", "LOT10.dxf", "LOT7.dxf", "lot7.dxf"}));
    ASSERT_EQ(r.failures.size(), 3u);
    EXPECT_EQ(r.failures[0], "BROKEN");
    EXPECT_EQ(r.failures[1], "GONE");
    EXPECT_TRUE(r.failures[2].starts_with("LOT10 (verify: bad number 10=1e-7 line "));
    // LOT7 has its PL2 and lot7 has none: the pooled texts are only in LOT7.
    EXPECT_NE(inflated(r.entries[2]).find("LOT 7"), std::string::npos);
    EXPECT_EQ(inflated(r.entries[3]).find("LOT 7"), std::string::npos);

    // The fixed clock keeps entry times and so the archive bytes the same on every run.
    const PackedBatch p = packBatch(r, fixedClock);
    ASSERT_EQ(p.error, "");
    const std::string path = test::outputPath("batch.zip");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p.zip.data()),
                                                static_cast<std::streamsize>(p.zip.size()));
    // LOT10's tiny coordinate is written in exponent form, which ezdxf reads; the rest
    // must pass its audit.
    EXPECT_EQ(test::readBack("zip", path), "");
}

// A selection with drawings that convert, one that fails, one whose DXF does not verify,
// one whose file cannot be read, and a drawing with its PL2; read through owned copies,
// as the window reads its files.
struct MixedSelection {
    // Ten files making nine drawings, A, B, C, D, E, F, G, GONE, TINY; B.PL2 pairs with B.PL1, and
    // C to G all reuse the site PL1.
    test::DrawingBytes site = test::sitePlan(), broken = test::unreadablePlan(), tiny = test::tinyCoordinatePlan();
    std::vector<std::pair<std::string, const fx::Buf*>> files = {
        {"B.PL2", &site.pl2},   {"GONE.PL1", nullptr},    {"B.PL1", &site.pl1},  {"A.PL1", &broken.pl1},
        {"C.PL1", &site.pl1},   {"TINY.PL1", &tiny.pl1},  {"D.PL1", &site.pl1},  {"E.PL1", &site.pl1},
        {"F.PL1", &site.pl1},   {"G.PL1", &site.pl1},
    };
    std::vector<DrawingFiles> plan() const {
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f.first);
        return planBatch(names);
    }

    // Guards reads, which worker threads append to at the same time.
    std::mutex lock;
    std::vector<std::size_t> reads;
    // B's PL1 comes slowly, so that on several workers the drawings after B finish first.
    BatchFileReader reader() {
        return [this](std::size_t i) -> std::optional<BatchFileBytes> {
            {
                const std::lock_guard<std::mutex> hold(lock);
                reads.push_back(i);
            }
            if (files[i].first == "B.PL1") std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!files[i].second) return std::nullopt;
            // The owning pointer goes with the bytes into BatchFileBytes, so the batch holds its
            // own copy as long as it keeps it.
            const auto copy = std::make_shared<const fx::Buf>(*files[i].second);
            return BatchFileBytes(Bytes(*copy), copy);
        };
    }
};

// Any number of workers gives the one-worker batch: the same progress calls in plan
// order, each file read once, the same failures, and the same archive byte for byte,
// which is also the archive of the drawings converted one by one and packed at the end.
TEST(BatchConvert, WorkersGiveTheOneWorkerBatch) {
    MixedSelection sel;
    const std::vector<DrawingFiles> plan = sel.plan();
    struct Run {
        std::vector<std::string> shown;
        std::vector<std::size_t> reads;
        std::vector<std::string> failures;
        std::vector<std::uint8_t> zip;
    };
    // reads is cleared and sorted because workers read in varying order; only which files were
    // read is compared.
    const auto run = [&](unsigned workers) {
        Run out;
        sel.reads.clear();
        BatchResult r = runBatch(plan, sel.reader(), nullptr, {true, true},
                                 [&](std::size_t i, std::size_t n, const std::string& stem) {
                                     // Percents for nine drawings: 5/9 is 55.6 and shows 56, 8/9
                                     // is 88.9 and shows 89.
                                     out.shown.push_back(batchProgressText(i, n, stem) + " " +
                                                         std::to_string(batchPercent(i, n)));
                                 },
                                 {workers, {}, {}});
        out.reads = sel.reads;
        std::sort(out.reads.begin(), out.reads.end());
        out.failures = r.failures;
        out.zip = packBatch(r, fixedClock).zip;
        return out;
    };
    const Run one = run(1);
    EXPECT_EQ(one.shown, (std::vector<std::string>{"batch 1/9: A\u2026 0", "batch 2/9: B\u2026 11",
                                                   "batch 3/9: C\u2026 22", "batch 4/9: D\u2026 33",
                                                   "batch 5/9: E\u2026 44", "batch 6/9: F\u2026 56",
                                                   "batch 7/9: G\u2026 67", "batch 8/9: GONE\u2026 78",
                                                   "batch 9/9: TINY\u2026 89"}));
    // Every file is read exactly once, the PL2 at index 0 included.
    EXPECT_EQ(one.reads, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(one.failures.size(), 3u);
    EXPECT_EQ(one.failures[0], "A");
    EXPECT_EQ(one.failures[1], "GONE");
    EXPECT_TRUE(one.failures[2].starts_with("TINY (verify: bad number 10=1e-7 line ")) << one.failures[2];

    // The reference archive: each readable planned drawing converted directly with the same
    // toggles, items kept in plan order, zipped at the end.
    std::vector<ZipItem> oneByOne;
    for (const DrawingFiles& d : plan) {
        // Every planned drawing has a PL1 index; only its bytes may be missing.
        const fx::Buf* pl1 = sel.files[*d.pl1].second;
        const Bytes pl2 = d.pl2 ? Bytes(*sel.files[*d.pl2].second) : Bytes();
        if (pl1) {
            DrawingOutcome o = convertDrawing(d.stem, Bytes(*pl1), pl2, nullptr, {true, true});
            if (o.item) oneByOne.push_back(std::move(*o.item));
        }
    }
    EXPECT_EQ(one.zip, makeZip(oneByOne, fixedClock));

    // Zero workers is also expected to give the same batch.
    for (const unsigned workers : {2u, 4u, 0u}) {
        const Run many = run(workers);
        EXPECT_EQ(many.shown, one.shown) << workers;
        EXPECT_EQ(many.reads, one.reads) << workers;
        EXPECT_EQ(many.failures, one.failures) << workers;
        // Compared with == so that a failure does not print both archives byte by byte.
        EXPECT_TRUE(many.zip == one.zip) << workers << " workers: the archive differs";
    }
}

// What keeps a DXF may refuse it (the command line's folder that cannot be written):
// the batch stops, no drawing is begun after it, and runBatch throws the refusal. A stop
// requested before the batch leaves every drawing out.
TEST(BatchConvert, RefusedKeepAndStopEndTheBatch) {
    MixedSelection sel;
    const std::vector<DrawingFiles> plan = sel.plan();   // A, B, C, ...
    std::atomic<int> kept{0};
    // Keeps each DXF by compressing it, but throws for C so that the refusal leaves runBatch.
    const BatchKeep refuseC = [&](ZipItem dxf) {
        if (dxf.name == "C.dxf") throw std::runtime_error("cannot write C.dxf");
        ++kept;
        return compressEntry(std::move(dxf.name), dxf.data);
    };
    for (const unsigned workers : {1u, 4u}) {
        sel.reads.clear();
        kept = 0;
        try {
            runBatch(plan, sel.reader(), nullptr, {}, {}, {workers, refuseC, {}});
            ADD_FAILURE() << "the refusal was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot write C.dxf");
        }
        // With several workers, which drawings ran before the refusal varies, so only the thrown
        // message is checked for them.
        if (workers == 1) {
            EXPECT_EQ(kept, 1);   // B
            // A fails to convert and never reaches keep, B is kept, and C is refused: the reads
            // are A.PL1, B.PL1, B.PL2, C.PL1, and nothing after C is read.
            EXPECT_EQ(sel.reads, (std::vector<std::size_t>{3, 2, 0, 4}));
        }
    }

    std::stop_source stop;
    stop.request_stop();
    sel.reads.clear();
    // A stop already requested leaves every drawing unstarted: nothing is read, nothing recorded,
    // and nothing thrown.
    const BatchResult none = runBatch(plan, sel.reader(), nullptr, {}, {}, {4, {}, stop.get_token()});
    EXPECT_TRUE(none.entries.empty() && none.failures.empty());
    EXPECT_TRUE(sel.reads.empty());
}

TEST(BatchConvert, NothingToPack) {
    // A plan needs a PL1 name; a CRD, a lone PL2 and other files give no drawing.
    EXPECT_TRUE(planBatch({"A.CRD", "B.PL2", "notes.txt"}).empty());
    BatchResult r;
    r.failures = {*unreadableDrawing("A").failure};
    // With no entries, packing gives the nothing-converted text as its error and leaves the
    // failures as they were.
    EXPECT_EQ(packBatch(r, fixedClock).error, kBatchNothingConvertedText);
    EXPECT_EQ(r.failures, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace dl
