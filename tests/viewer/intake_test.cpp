// File intake and the viewer state: pairing by stem, the pending pair, CRD points and
// the re-opening they trigger, acknowledged and skipped files, a PL1 that cannot be read,
// the status messages and the statistics text.
#include "tests/viewer/drawings.h"   // first: see there

#include <memory>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/viewer/widget_test_main.h"
#include "viewer/viewer.h"

using namespace dl;
using namespace dl::test;

namespace intake_test {

IncomingFile inMemory(const QString& name, const QByteArray& bytes) { return IncomingFile{name, QString(), bytes}; }

const QString kDash = QStringLiteral(" \u2014 ");

QString pl1Only(const QString& stem) {
    return stem + QStringLiteral(".PL1 only") + kDash + QStringLiteral("texts, polylines and point lines live in ") +
           stem + QStringLiteral(".PL2, drop it to add them");
}

// The JOB drawing's files under the given names (other endings get a byte of nothing).
QList<IncomingFile> jobFilesNamed(const QStringList& names) {
    QList<IncomingFile> files;
    for (const QString& n : names) {
        const QString ext = n.right(3).toUpper();
        files << inMemory(n, ext == "PL1" ? jobPl1() : ext == "PL2" ? jobPl2() : QByteArray("x"));
    }
    return files;
}

// Runs the files through intake and returns every status message shown, in order.
QStringList intake(Viewer& v, const QList<IncomingFile>& files) {
    QStringList shown;
    QObject::connect(&v, &Viewer::messageChanged, &v, [&shown](const QString& m) { shown << m; });
    v.loadFiles(files);
    QSignalSpy idle(&v, &Viewer::intakeIdle);
    if (v.busy()) idle.wait(5000);
    QObject::disconnect(&v, &Viewer::messageChanged, &v, nullptr);
    return shown;
}


class IntakeTest : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void pairsAndMessages_data();
    void pairsAndMessages();
    void crdPointsStayForLaterDrawings();
    void crdAfterPl1ReopensWithPoints();
    void readsCompleteLaterAndInListOrder();
    void failedBuildKeepsTheDrawingOnScreen();
    void unreadableFileIsReportedAndIntakeGoesOn();
    void statisticsText();
    void emptyPl1OpensAnEmptyDrawing();
    void regroupingAfterToggleKeepsViewAndVisibility();
    void backgroundBuildsGiveTheSameIntake_data() { pairsAndMessages_data(); }
    void backgroundBuildsGiveTheSameIntake();
    void backgroundBuildFailuresAndReopenings();
};

void IntakeTest::startsEmpty() {
    Viewer v;
    QCOMPARE(v.message(), QStringLiteral("no drawing loaded"));
    QCOMPARE(statsPlainText(v.stats()), QStringLiteral("drop files to begin"));
    QVERIFY(!v.state.model);
    QCOMPARE(v.state.baseName, QStringLiteral("drawing"));
    QCOMPARE(v.state.view.k, 1.0);
}

// Each row: the files handed over in one call, every message then shown, the drawing
// finally open (empty: none) and its entity count.
void IntakeTest::pairsAndMessages_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("openName");
    QTest::addColumn<int>("entities");

    QTest::newRow("PL1 then PL2") << QStringList{"JOB.PL1", "JOB.PL2"}
                                  << QStringList{"JOB: 2 entities on 2 layers", pl1Only("JOB"),
                                                 "JOB: 3 entities on 2 layers"}
                                  << "JOB" << 3;
    QTest::newRow("PL2 then PL1") << QStringList{"JOB.PL2", "JOB.PL1"}
                                  << QStringList{"JOB.PL2 loaded" + kDash + "drop JOB.PL1 to open",
                                                 "JOB: 3 entities on 2 layers"}
                                  << "JOB" << 3;
    QTest::newRow("PL2 alone") << QStringList{"JOB.PL2"}
                               << QStringList{"JOB.PL2 loaded" + kDash + "drop JOB.PL1 to open"} << "" << 0;
    QTest::newRow("lower-case PL1 alone") << QStringList{"job.pl1"}
                                          << QStringList{"job: 2 entities on 2 layers", pl1Only("job")} << "job" << 2;
    QTest::newRow("stems differ in case")
        << QStringList{"JOB.PL1", "job.pl2"}
        << QStringList{"JOB: 2 entities on 2 layers", pl1Only("JOB"), "job.pl2 loaded" + kDash + "drop job.PL1 to open"}
        << "JOB" << 2;
    QTest::newRow("several dots") << QStringList{"JOB.V2.PL1"}
                                  << QStringList{"JOB.V2: 2 entities on 2 layers", pl1Only("JOB.V2")} << "JOB.V2"
                                  << 2;
    QTest::newRow("IDX and CGI noted, others skipped")
        << QStringList{"PTS.IDX", "JOB.PL1.BAK", "notes.txt", "PTS.cgi"}
        << QStringList{"PTS.IDX noted" + kDash + "points are read from the CRD file directly",
                       "PTS.cgi noted" + kDash + "points are read from the CRD file directly"}
        << "" << 0;
    // Files of two stems in one drop: each is handled in turn, and the second A file
    // finds the pair emptied by B.
    QTest::newRow("two stems interleaved")
        << QStringList{"A.PL1", "B.PL1", "A.PL2"}
        << QStringList{"A: 2 entities on 2 layers", pl1Only("A"), "B: 2 entities on 2 layers", pl1Only("B"),
                       "A.PL2 loaded" + kDash + "drop A.PL1 to open"}
        << "B" << 2;
}

void IntakeTest::pairsAndMessages() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);
    QFETCH(QString, openName);
    QFETCH(int, entities);
    const QList<IncomingFile> files = jobFilesNamed(names);
    Viewer v;
    QCOMPARE(intake(v, files), messages);
    QCOMPARE(v.message(), messages.last());
    if (openName.isEmpty()) {
        QVERIFY(!v.state.model);
    } else {
        QVERIFY(v.state.model);
        QCOMPARE(v.state.baseName, openName);
        QCOMPARE(int(v.state.model->ents.size()), entities);
    }
}

void IntakeTest::crdPointsStayForLaterDrawings() {
    Viewer v;
    QCOMPARE(intake(v, {inMemory("SITE.CRD", crdPoints78())}),
             QStringList{"SITE.CRD: 2 points loaded" + kDash + "drop PL1/PL2 to draw"});
    QVERIFY(!v.state.model);
    intake(v, {inMemory("JOB.PL1", jobPl1()), inMemory("JOB.PL2", jobPl2())});
    QCOMPARE(int(v.state.model->ents.size()), 4);   // the 'L' line resolved through the CRD points
    const QString stats = statsPlainText(v.stats());
    QVERIFY2(stats.contains("\ncrd points: 2\nneeds CRD pts: 0\n"), qPrintable(stats));

    // A CRD file without a single valid record still replaces the points.
    QCOMPARE(intake(v, {inMemory("EMPTY.CRD", QByteArray(64, ' '))}).last(),
             "EMPTY.CRD: 0 points loaded" + kDash + "point references resolved");
    QVERIFY(v.state.crdPts && v.state.crdPts->empty());
}

void IntakeTest::crdAfterPl1ReopensWithPoints() {
    Viewer v;
    intake(v, {inMemory("JOB.PL1", jobPl1())});
    QVERIFY(statsPlainText(v.stats()).contains("needs CRD pts: 1"));
    v.state.layerVis[3] = false;
    QSignalSpy fits(&v, &Viewer::fitRequested);
    const QStringList shown = intake(v, {inMemory("SITE.CRD", crdPoints78())});
    // The re-opening's own message comes first and is replaced by the CRD message.
    QCOMPARE(shown, (QStringList{"JOB: 3 entities on 2 layers",
                                 "SITE.CRD: 2 points loaded" + kDash + "point references resolved"}));
    QCOMPARE(fits.count(), 1);
    QCOMPARE(v.state.layerVis.at(3), true);   // visibility reset by the re-opening
    QVERIFY(statsPlainText(v.stats()).contains("crd points: 2\nneeds CRD pts: 0"));
}

void IntakeTest::readsCompleteLaterAndInListOrder() {
    Viewer v;
    QSignalSpy opened(&v, &Viewer::drawingOpened);
    v.loadFiles({inMemory("A.PL1", jobPl1()), inMemory("B.PL1", jobPl1())});
    // Taking a file sets the pending stem at once; its bytes arrive as a later event.
    QCOMPARE(v.state.pend.name.value_or(""), QStringLiteral("A"));
    QVERIFY(!v.state.pend.pl1);
    QCOMPARE(opened.count(), 0);
    // A drop that arrives while the first is being read waits its turn.
    v.loadFiles({inMemory("A.PL2", jobPl2())});
    QTRY_VERIFY(!v.busy());
    QCOMPARE(opened.count(), 2);
    QCOMPARE(v.state.baseName, QStringLiteral("B"));
    QCOMPARE(v.state.pend.name.value_or(""), QStringLiteral("A"));
    QVERIFY(!v.state.pend.pl1);
    QVERIFY(v.state.pend.pl2);
}

void IntakeTest::failedBuildKeepsTheDrawingOnScreen() {
    Viewer v;
    intake(v, {inMemory("JOB.PL1", jobPl1()), inMemory("JOB.PL2", jobPl2())});
    const QString statsBefore = statsPlainText(v.stats());
    QSignalSpy rebuilt(&v, &Viewer::layersRebuilt);
    const QStringList shown = intake(v, {inMemory("BAD.PL1", damagedPl1())});
    QCOMPARE(shown, QStringList{"BAD: not opened" + kDash + "damaged record at the end of the PL1 file"});
    QCOMPARE(v.state.baseName, QStringLiteral("JOB"));
    QCOMPARE(int(v.state.model->ents.size()), 3);
    QCOMPARE(statsPlainText(v.stats()), statsBefore);
    QCOMPARE(rebuilt.count(), 0);
    // The bytes read stay pending: the failure is reported again when a CRD file arrives,
    // and the CRD message is not shown over it.
    QVERIFY(v.state.pend.pl1);
    QCOMPARE(intake(v, {inMemory("SITE.CRD", crdPoints78())}),
             QStringList{"BAD: not opened" + kDash + "damaged record at the end of the PL1 file"});
    QVERIFY(v.state.crdPts);
}

void IntakeTest::unreadableFileIsReportedAndIntakeGoesOn() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("GONE.PL1");
    Viewer v;
    const QStringList shown =
        intake(v, {IncomingFile{"GONE.PL1", missing, std::nullopt}, inMemory("JOB.PL1", jobPl1())});
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith("GONE.PL1: could not be read" + kDash), qPrintable(shown[0]));
    QCOMPARE(v.state.baseName, QStringLiteral("JOB"));
}

void IntakeTest::statisticsText() {
    fx::Pl1Builder b;
    b.add(2, fx::lineRec(0, 0, 0, 10)).add(2, fx::lineRec(5, 5, 0, 10));
    b.add(4, fx::charRec(1, 1, 2, 'X'));
    b.add(2, fx::lineRec(9, 9, 0, 10));
    b.add(1, fx::plainRec('t', 0)).add(1, fx::plainRec('P', 0)).add(1, fx::plainRec('a', 0));
    b.add(1, fx::refLineRec(40, 41)).add(1, fx::refArcRec(40, 41, 42));
    b.add(1, fx::plainRec('Z', 3)).add(1, fx::charRec(1, 1, -2, 'Y'));
    const Model m = buildModel(Bytes(b.build()), Bytes(), nullptr);

    QCOMPARE(statsPlainText(statsLines(m, "LOT<7>", std::nullopt)),
             QStringLiteral("LOT<7>\nrecords: 11\nline: 3\ntext: 1\nnon-graphic: 3\nneeds CRD pts: 2\nskipped: 2"));
    CrdPoints crd{{1, {0, 0}}};
    const QList<StatsLine> lines = statsLines(m, "LOT<7>", crd);
    // The name, the record count, the kind counts and the CRD count are highlighted.
    QCOMPARE(lines[0], (StatsLine{"", "LOT<7>"}));
    QCOMPARE(lines[1], (StatsLine{"records: ", "11"}));
    QCOMPARE(lines[2], (StatsLine{"line: ", "3"}));
    QCOMPARE(lines[4], (StatsLine{"non-graphic: 3", ""}));
    QCOMPARE(lines[5], (StatsLine{"crd points: ", "1"}));
}

void IntakeTest::emptyPl1OpensAnEmptyDrawing() {
    Viewer v;
    QSignalSpy repaints(&v, &Viewer::repaintRequested);
    QCOMPARE(intake(v, {inMemory("E.PL1", QByteArray())}),
             (QStringList{"E: 0 entities on 0 layers", pl1Only("E")}));
    QCOMPARE(statsPlainText(v.stats()),
             QStringLiteral("E\nrecords: 0\n\nnon-graphic: 0\nneeds CRD pts: 0\nskipped: 0"));
    QVERIFY(repaints.count() >= 1);
    // An empty PL2 counts as present.
    QCOMPARE(intake(v, {inMemory("E.PL2", QByteArray())}), QStringList{"E: 0 entities on 0 layers"});
}

void IntakeTest::regroupingAfterToggleKeepsViewAndVisibility() {
    Viewer v;
    QSignalSpy fits(&v, &Viewer::fitRequested);
    QSignalSpy rebuilt(&v, &Viewer::layersRebuilt);
    // Toggles set before any drawing apply from the first opening on.
    v.setStitch(true);
    QVERIFY(v.state.byLayer.empty());

    Model m;
    m.ents.push_back(Entity{3, Line{0, 0, 10, 0, 'A', 0.0}});
    m.ents.push_back(Entity{-1, Text{"TITLE", 1, 2, 3, 0, {}, {}}});
    m.stitches.push_back(Entity{7, Line{10, 0, 20, 0, 'A', {}}});
    m.sheetTf = SheetTf{0, 10, 36, 24, 500, 500};
    v.state.model = m;
    v.state.toggles.stitchOn = false;
    v.reassemble();
    v.state.layerVis = {{3, false}, {-1, true}};
    v.state.view = ViewTf{12, 34, 5.6};

    v.setStitch(true);
    QCOMPARE(int(v.state.byLayer.size()), 3);   // 3, 7, -1: the stitch lines' layer arises
    v.setSheet(true);
    QCOMPARE(int(v.state.byLayer.back().ents.size()), 5);   // the placed title text and the frame
    QCOMPARE(v.state.view.x, 12.0);
    QCOMPARE(v.state.view.k, 5.6);
    QCOMPARE(v.state.layerVis, (std::map<int, bool>{{3, false}, {-1, true}}));
    QCOMPARE(fits.count(), 0);
    QCOMPARE(rebuilt.count(), 0);
}

// Every drawing built on the worker thread: the same messages, each opening announced
// first, and the same drawing in the end; each build's progress runs 0, 15, 60, 90, 100.
void IntakeTest::backgroundBuildsGiveTheSameIntake() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);
    QFETCH(QString, openName);
    QFETCH(int, entities);
    const QList<IncomingFile> files = jobFilesNamed(names);
    QStringList expected;
    QList<int> expectedProgress;
    for (const QString& m : messages) {
        if (m.contains(" entities on ")) {
            expected << m.left(m.indexOf(": ")) + QStringLiteral(": opening\u2026");
            expectedProgress << 0 << 15 << 60 << 90 << 100;
        }
        expected << m;
    }
    Viewer v;
    v.backgroundBuildBytes = 0;
    QList<int> progress;
    QObject::connect(&v, &Viewer::buildProgress, &v, [&progress](int p) { progress << p; });
    QCOMPARE(intake(v, files), expected);
    QCOMPARE(progress, expectedProgress);
    QVERIFY(!v.building());
    if (openName.isEmpty()) {
        QVERIFY(!v.state.model);
    } else {
        QCOMPARE(v.state.baseName, openName);
        QCOMPARE(int(v.state.model->ents.size()), entities);
    }
}

void IntakeTest::backgroundBuildFailuresAndReopenings() {
    Viewer v;
    v.backgroundBuildBytes = 0;
    intake(v, {inMemory("JOB.PL1", jobPl1())});
    // CRD points arriving after the PL1 re-open it, on the worker thread too.
    QCOMPARE(intake(v, {inMemory("SITE.CRD", crdPoints78())}),
             (QStringList{"JOB: opening\u2026", "JOB: 3 entities on 2 layers",
                          "SITE.CRD: 2 points loaded" + kDash + "point references resolved"}));
    // A PL1 the reader cannot frame leaves the drawing on screen; the progress ends.
    QList<int> progress;
    QObject::connect(&v, &Viewer::buildProgress, &v, [&progress](int p) { progress << p; });
    QCOMPARE(intake(v, {inMemory("BAD.PL1", damagedPl1())}),
             (QStringList{"BAD: opening\u2026", "BAD: not opened" + kDash + "damaged record at the end of the PL1 file"}));
    QCOMPARE(progress, (QList<int>{0, 100}));
    QCOMPARE(v.state.baseName, QStringLiteral("JOB"));
    // A viewer closed while a drawing builds waits for the build and goes quietly.
    auto closing = std::make_unique<Viewer>();
    closing->backgroundBuildBytes = 0;
    closing->loadFiles({inMemory("JOB.PL1", jobPl1())});
    QTRY_VERIFY(closing->building());
    closing.reset();
}

DL_GUILESS_TEST(IntakeTest)

}  // namespace intake_test

#include "intake_test.moc"
