// The desktop program as a user meets it: saves that fail or are cancelled say so, Fit
// frames what is drawn, an IDX note never hides the drawing's message, command-line
// files that are missing are named, the keyboard, and what is remembered between runs.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <functional>
#include <memory>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/version.h"
#include "host/bridge.h"
#include "host/commands.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/archive_panel.h"
#include "viewer/batch_run.h"
#include "viewer/find_bar.h"
#include "viewer/main_window.h"
#include "viewer/stage.h"
#include "viewer/widgets.h"

using namespace dl;
using namespace dl::test;

namespace desktop_use_test {

const QString kDash = QStringLiteral(" \u2014 ");

void openJob(MainWindow& w) {
    w.viewer().loadFiles({IncomingFile{"JOB.PL1", {}, jobPl1()}, IncomingFile{"JOB.PL2", {}, jobPl2()}});
    QTRY_VERIFY(!w.viewer().busy());
}

// The box of the pixels painted in something close to the ink colour (the grid is far
// lighter in the light palette; the surface is transparent where nothing is painted).
QRect inkedBox(const QImage& surface) {
    const QImage img = surface.convertToFormat(QImage::Format_ARGB32);
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(row[x]) < 128 || qGray(row[x]) >= 128) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

struct Shown {
    MainWindow w;
    explicit Shown(std::optional<DesktopHost> host = std::nullopt) : w(std::move(host)) {
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    Canvas* cv() { return w.stage()->canvas(); }
    QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(w.control(name)); }
    Pt centreWorld() {
        const Viewport vp = cv()->viewport();
        return worldAt(vp, {vp.W / 2, vp.H / 2});
    }
};


class DesktopUseTest : public QObject {
    Q_OBJECT
private slots:
    void failedSavesSayNotSaved();
    void cancelledBatchSaysNothingWritten();
    void fitFramesWhatIsDrawn();
    void idxNoteDoesNotHideTheDrawingMessage();
    void missingCommandLineFilesAreNamed();
    void keyboard_data();
    void keyboard();
    void keysAreNamedInTooltips();
    void settingsAreRememberedBetweenRuns();
    void recentDrawingsReopenInOneStep();
    void openingsFromTheArchiveAndRecentUseTheirOwnPoints();
    void helpAndVersionOnTheCommandLine();
};

// A save the host cannot carry out replaces whatever the status line said, for the DXF
// export and for the batch archive, and leaves an old file of that name as it was.
void DesktopUseTest::failedSavesSayNotSaved() {
    QTemporaryDir dir;
    writeFile(dir.filePath("plain.txt"), "a file, not a folder");
    TestDesk desk;
    MainWindow w(desk.host());
    openJob(w);

    desk.chosen = dir.filePath("JOB.dxf");
    w.exportDxf();
    QTRY_VERIFY(w.statusText().contains(QStringLiteral("exported, verified")));
    const QByteArray saved = readFile(dir.filePath("JOB.dxf"));
    QVERIFY(!saved.isEmpty());

    // The folder part of the chosen path is a file: the host cannot write there.
    desk.chosen = dir.filePath("plain.txt/JOB.dxf");
    w.exportDxf();
    QTRY_VERIFY(w.statusText().startsWith(QStringLiteral("JOB.dxf: not saved") + kDash));
    QVERIFY(w.statusText().size() > QStringLiteral("JOB.dxf: not saved").size() + kDash.size());   // the reason
    QCOMPARE(readFile(dir.filePath("JOB.dxf")), saved);

    const QString pl1 = dir.filePath("JOB.PL1");
    writeFile(pl1, jobPl1());
    desk.chosen = dir.filePath("plain.txt/drawings.zip");
    w.startBatch({IncomingFile{"JOB.PL1", pl1, std::nullopt}});
    QTRY_VERIFY(!w.batch()->running());
    QVERIFY2(w.statusText().startsWith(QStringLiteral("drawings.zip: not saved") + kDash), qPrintable(w.statusText()));
    QVERIFY(w.progress()->isHidden());
}

void DesktopUseTest::cancelledBatchSaysNothingWritten() {
    QTemporaryDir dir;
    const QString a = dir.filePath("A.PL1"), b = dir.filePath("B.PL1");
    writeFile(a, jobPl1());
    writeFile(b, jobPl1());
    TestDesk desk;   // the dialog answers none: cancelled
    MainWindow w(desk.host());
    w.startBatch({IncomingFile{"A.PL1", a, std::nullopt}, IncomingFile{"B.PL1", b, std::nullopt}});
    QTRY_VERIFY(!w.batch()->running());
    QCOMPARE(desk.dialogNames, QStringList{"pl-dxf.zip"});
    QCOMPARE(w.statusText(), QStringLiteral("batch: cancelled") + kDash + QStringLiteral("nothing written"));
    QVERIFY(w.progress()->isHidden());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// With the title sheet placed, Fit frames the placed sheet and the drawing under it: the
// inked pixels are centred on the stage and fill 92 % of its limiting side. Checked on
// the painted pixels, in both turns of the stage's aspect.
void DesktopUseTest::fitFramesWhatIsDrawn() {
    Shown s;
    s.w.viewer().loadFiles(sampleFiles());
    QTRY_VERIFY(!s.w.viewer().busy());
    QVERIFY(s.w.viewer().state.model->sheetTf);
    qobject_cast<QCheckBox*>(s.w.control("chkSheet"))->setChecked(true);
    for (int turn = 0; turn < 2; ++turn) {
        s.button("btnFit")->click();
        const int before = s.cv()->paintCount();
        QTRY_VERIFY(s.cv()->paintCount() > before);
        const Viewport vp = s.cv()->viewport();
        const QRect box = inkedBox(s.cv()->surface());
        QVERIFY(!box.isNull());
        const QPointF centre = QRectF(box).center() + QPointF(0.5, 0.5);
        // Texts count by their anchors and arcs by their whole circles, so the ink may
        // stand a little off the framed box: 1.5 % of the stage side is allowed.
        QVERIFY2(std::abs(centre.x() - vp.W / 2) <= 0.015 * vp.W && std::abs(centre.y() - vp.H / 2) <= 0.015 * vp.H,
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6").arg(box.x()).arg(box.y()).arg(box.width())
                                .arg(box.height()).arg(vp.W).arg(vp.H)));
        const double fill = std::max((box.width() + 1) / vp.W, (box.height() + 1) / vp.H);
        QVERIFY2(std::abs(fill - kFitMargin) < 0.015, qPrintable(QString::number(fill)));
        s.button("btnRot")->click();
    }
}

// The note of an IDX file is shown when the file is handed over; the drawing handed over
// with it ends on its own message.
void DesktopUseTest::idxNoteDoesNotHideTheDrawingMessage() {
    MainWindow w;
    w.viewer().loadFiles({IncomingFile{"JOB.PL1", {}, jobPl1()}, IncomingFile{"JOB.PL2", {}, jobPl2()},
                          IncomingFile{"JOB.IDX", {}, QByteArray()}});
    QCOMPARE(w.statusText(), "JOB.IDX noted" + kDash + "points are read from the CRD file directly");
    QTRY_VERIFY(!w.viewer().busy());
    QCOMPARE(w.statusText(), QStringLiteral("JOB: 3 entities on 2 layers"));
}

void DesktopUseTest::missingCommandLineFilesAreNamed() {
    QTemporaryDir dir;
    writeFile(dir.filePath("JOB.PL1"), jobPl1());
    QVERIFY(QDir(dir.path()).mkdir("FOLDER.PL2"));
    const std::vector<std::string> args = {dir.filePath("JOB.PL1").toStdString(), dir.filePath("LOT7.PL1").toStdString(),
                                           "notes.txt", dir.filePath("FOLDER.PL2").toStdString(), "--flag"};
    const std::vector<CliFile> named = examineCliArgs(args);
    QCOMPARE(cliProblemsText(named), "LOT7.PL1, FOLDER.PL2: not found" + kDash + "skipped");
    QCOMPARE(cliProblemsText(examineCliArgs({args[0], "notes.txt"})), QString());

    TestDesk desk(args);
    desk.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    for (const CliFile& f : named)
        if (f.status == CliFile::Drawing) desk.cliPaths << QString::fromStdString(f.path);
    desk.cliNotice = cliProblemsText(named);
    MainWindow w(desk.host());
    QCOMPARE(w.statusText(), desk.cliNotice);   // at once, before anything is read
    QTRY_VERIFY(w.viewer().state.model.has_value());
    QTRY_VERIFY(!w.viewer().busy());
    QCOMPARE(w.statusText(), desk.cliNotice);   // not hidden by the drawing's own message
    // The drawing opened from the command line can be reopened from the recent list.
    QCOMPARE(w.remembered().recent().value(0).pl1, QDir::cleanPath(dir.filePath("JOB.PL1")));
}

void DesktopUseTest::keyboard_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("effect");
    QTest::newRow("F fits") << QKeySequence(Qt::Key_F) << "fit";
    QTest::newRow("Home fits") << QKeySequence(Qt::Key_Home) << "fit";
    QTest::newRow("+ zooms in") << QKeySequence(Qt::Key_Plus) << "in";
    QTest::newRow("- zooms out") << QKeySequence(Qt::Key_Minus) << "out";
    QTest::newRow("right pans") << QKeySequence(Qt::Key_Right) << "right";
    QTest::newRow("up pans") << QKeySequence(Qt::Key_Up) << "up";
    QTest::newRow("R turns") << QKeySequence(Qt::Key_R) << "turn";
    QTest::newRow("M measures") << QKeySequence(Qt::Key_M) << "measure";
    QTest::newRow("Ctrl+F finds") << QKeySequence(Qt::CTRL | Qt::Key_F) << "find";
    QTest::newRow("F3 finds") << QKeySequence(Qt::Key_F3) << "find";
    QTest::newRow("Ctrl+E exports") << QKeySequence(Qt::CTRL | Qt::Key_E) << "export";
    QTest::newRow("Ctrl+P plots") << QKeySequence(Qt::CTRL | Qt::Key_P) << "plot";
    QTest::newRow("Ctrl+O opens") << QKeySequence(Qt::CTRL | Qt::Key_O) << "Drawing files";
    QTest::newRow("Ctrl+Shift+B batches") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B) << "Drawings to convert";
    QTest::newRow("Ctrl+Q quits") << QKeySequence(Qt::CTRL | Qt::Key_Q) << "quit";
}

// Each key does what its button does, wherever the keyboard focus is in the window.
void DesktopUseTest::keyboard() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, effect);
    TestDesk desk;
    Shown s(desk.host());
    QStringList chooserTitles;
    s.w.setFileChooser([&](const QString& title, const QStringList&) {
        chooserTitles << title;
        return QStringList();
    });
    openJob(s.w);
    ViewerState& st = s.w.viewer().state;
    const ViewTf fitted = st.view;
    st.view.x += 37;   // moved off the fit
    const ViewTf before = st.view;
    const Pt centre = s.centreWorld();
    s.button("btnRot")->setFocus(Qt::TabFocusReason);
    QTest::keySequence(&s.w, keys);

    const Viewport vp = s.cv()->viewport();
    if (effect == "fit") QCOMPARE(st.view, fitted);
    if (effect == "in" || effect == "out") {
        QCOMPARE(st.view.k, effect == "in" ? before.k * kWheelStep : before.k / kWheelStep);
        const Pt now = s.centreWorld();
        QVERIFY(std::abs(now.x - centre.x) < 1e-6 && std::abs(now.y - centre.y) < 1e-6);
    }
    if (effect == "right") QCOMPARE(s.centreWorld().x - centre.x, vp.W / 10 / before.k);
    if (effect == "up") QCOMPARE(s.centreWorld().y - centre.y, vp.H / 10 / before.k);
    if (effect == "turn") QCOMPARE(st.rotQ, 1);
    if (effect == "measure") QVERIFY(st.measOn);
    if (effect == "find") QCOMPARE(QApplication::focusWidget(), s.w.findBar()->field());
    if (effect == "export") QCOMPARE(desk.dialogNames, QStringList{"JOB.dxf"});
    if (effect == "plot") QTRY_VERIFY(s.w.findChild<QDialog*>(QStringLiteral("plotDialog")) && s.w.findChild<QDialog*>(QStringLiteral("plotDialog"))->isVisible());
    if (effect.startsWith("Drawing")) QCOMPARE(chooserTitles, QStringList{effect});
    if (effect == "quit") QTRY_VERIFY(!s.w.isVisible());
    else QVERIFY(s.w.isVisible());
}

void DesktopUseTest::keysAreNamedInTooltips() {
    MainWindow w;
    const struct {
        const char* control;
        const char* keys;
    } cases[] = {{"fileInput", "(Ctrl+O)"}, {"btnExport", "(Ctrl+E)"}, {"btnPlot", "(Ctrl+P)"}, {"batchInput", "(Ctrl+Shift+B)"},
                 {"btnFit", "(F, Home)"},   {"btnRot", "(R)"},         {"btnMeas", "(M)"},
                 {"btnFindNext", "(F3)"},   {"btnFindPrev", "(Shift+F3)"}};
    for (const auto& c : cases)
        QVERIFY2(w.control(c.control)->toolTip().contains(QLatin1String(c.keys)), c.control);
    QVERIFY(w.control("btnFit")->toolTip().contains(QStringLiteral("zoom")));
}

// Window place and size, the toggles and the folder of each dialog come back at the next
// start; a window without a settings store remembers nothing.
void DesktopUseTest::settingsAreRememberedBetweenRuns() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("plans/in"));
    QVERIFY(QDir(dir.path()).mkpath("exports"));
    const QString pl1 = dir.filePath("plans/in/JOB.PL1");
    writeFile(pl1, jobPl1());
    const auto store = [&] { return std::make_shared<QSettings>(dir.filePath("draftlens.ini"), QSettings::IniFormat); };
    QRect placed;
    {
        TestDesk desk;
        desk.settings = store();
        Shown s(desk.host());
        QVERIFY(!qobject_cast<QCheckBox*>(s.w.control("chkStitch"))->isChecked());
        qobject_cast<QCheckBox*>(s.w.control("chkStitch"))->setChecked(true);
        qobject_cast<QCheckBox*>(s.w.control("chkSheet"))->setChecked(true);
        s.w.setFileChooser([&](const QString&, const QStringList&) { return QStringList{pl1}; });
        s.button("fileInput")->click();
        QTRY_VERIFY(s.w.viewer().state.model.has_value());
        desk.chosen = dir.filePath("exports/JOB.dxf");
        s.w.exportDxf();
        QTRY_VERIFY(QFile::exists(*desk.chosen));
        s.w.setGeometry(60, 70, 1100, 720);
        placed = s.w.geometry();
        s.w.close();
    }
    TestDesk desk;
    desk.settings = store();
    MainWindow w(desk.host());
    w.restoreGeometryFromLastRun();
    QCOMPARE(w.geometry().size(), placed.size());
    QVERIFY(qobject_cast<QCheckBox*>(w.control("chkStitch"))->isChecked());
    QVERIFY(qobject_cast<QCheckBox*>(w.control("chkSheet"))->isChecked());
    QVERIFY(w.viewer().state.toggles.stitchOn && w.viewer().state.toggles.sheetOn);
    QString startedIn;
    w.setFileChooser([&](const QString&, const QStringList&) {
        startedIn = w.chooserFolder();
        return QStringList();
    });
    qobject_cast<QPushButton*>(w.control("fileInput"))->click();
    QCOMPARE(startedIn, dir.filePath("plans/in"));
    openJob(w);
    w.exportDxf();
    QCOMPARE(desk.dialogNames, QStringList{dir.filePath("exports/JOB.dxf")});
    // A save that failed leaves the folder of the last one that worked.
    writeFile(dir.filePath("plain.txt"), "a file, not a folder");
    desk.chosen = dir.filePath("plain.txt/JOB.dxf");
    w.exportDxf();
    QTRY_VERIFY(w.statusText().startsWith(QStringLiteral("JOB.dxf: not saved")));
    w.exportDxf();
    QCOMPARE(desk.dialogNames.last(), dir.filePath("exports/JOB.dxf"));

    MainWindow bare;   // no store
    QVERIFY(!qobject_cast<QCheckBox*>(bare.control("chkStitch"))->isChecked());
    QVERIFY(bare.control("btnRecent")->isHidden());
}

void DesktopUseTest::recentDrawingsReopenInOneStep() {
    // The list: newest first, one entry per PL1 file, at most eight.
    QList<RecentDrawing> list;
    for (int i = 0; i < 10; ++i) list = withRecent(list, RecentDrawing{QStringLiteral("/d/P%1.PL1").arg(i), {}, {}});
    list = withRecent(list, RecentDrawing{"/d/P5.PL1", "/d/P5.PL2", "/d/P.CRD"});
    QCOMPARE(list.size(), kRecentMax);
    QCOMPARE(list[0], (RecentDrawing{"/d/P5.PL1", "/d/P5.PL2", "/d/P.CRD"}));
    QCOMPARE(list[1].pl1, QStringLiteral("/d/P9.PL1"));
    QCOMPARE(recentLabel(list[0]), QStringLiteral("P5 + CRD"));

    QTemporaryDir dir;
    writeFile(dir.filePath("JOB.PL1"), jobPl1());
    writeFile(dir.filePath("JOB.PL2"), jobPl2());
    writeFile(dir.filePath("PTS.CRD"), crdPoints78());
    TestDesk desk;
    desk.settings = std::make_shared<QSettings>(dir.filePath("draftlens.ini"), QSettings::IniFormat);
    {
        MainWindow w(desk.host());
        w.viewer().loadFiles({IncomingFile{"PTS.CRD", dir.filePath("PTS.CRD"), std::nullopt},
                              IncomingFile{"JOB.PL1", dir.filePath("JOB.PL1"), std::nullopt},
                              IncomingFile{"JOB.PL2", dir.filePath("JOB.PL2"), std::nullopt}});
        QTRY_VERIFY(!w.viewer().busy());
        // Bytes without a path (a test double of the command line) are not listed.
        w.viewer().loadFiles({IncomingFile{"MEM.PL1", {}, jobPl1()}});
        QTRY_VERIFY(!w.viewer().busy());
    }
    MainWindow w(desk.host());
    auto* menu = w.control("btnRecent")->findChild<QMenu*>("recentMenu");
    QVERIFY(menu);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 1);
    QVERIFY(actions[0]->text().startsWith(QStringLiteral("JOB + CRD")));
    actions[0]->trigger();
    QTRY_VERIFY(!w.viewer().busy());
    QCOMPARE(w.statusText(), "JOB: 4 entities on 2 layers" + kDash + "points from PTS.CRD");   // the CRD points resolved
}

// Two job folders, one with its CRD file and one without. An opening from the archive
// panel or the recent list uses exactly the files recorded with the drawing, so the job
// without points is built without them (3 entities, not the 4 that borrowed points would
// make), says so, and is remembered so; a drop keeps the points handed over in force.
void DesktopUseTest::openingsFromTheArchiveAndRecentUseTheirOwnPoints() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("plat95") && QDir(dir.path()).mkpath("job"));
    const RecentDrawing plat{dir.filePath("plat95/PLAT95.PL1"), dir.filePath("plat95/PLAT95.PL2"),
                             dir.filePath("plat95/PLAT95.CRD")};
    const RecentDrawing job{dir.filePath("job/JOB.PL1"), dir.filePath("job/JOB.PL2"), QString()};
    writeFile(plat.pl1, jobPl1());
    writeFile(plat.pl2, jobPl2());
    writeFile(plat.crd, crdPoints78());
    writeFile(job.pl1, jobPl1());
    writeFile(job.pl2, jobPl2());
    TestDesk desk;
    desk.settings = std::make_shared<QSettings>(dir.filePath("draftlens.ini"), QSettings::IniFormat);
    MainWindow w(desk.host());
    const auto fromArchive = [&](const RecentDrawing& d) { emit w.archivePanel()->drawingRequested(d); };
    const auto fromRecent = [&](const RecentDrawing& d) {
        auto* menu = w.control("btnRecent")->findChild<QMenu*>("recentMenu");
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (QAction* a : menu->actions())
            if (a->toolTip().contains(d.pl1)) a->trigger();
    };
    const auto droppedWithPlatPoints = [&](const RecentDrawing& d) {
        w.viewer().loadFiles(filesAt({plat.crd, d.pl1, d.pl2}));
    };
    struct Step {
        const char* what;
        std::function<void(const RecentDrawing&)> open;
        RecentDrawing drawing;
        QString status;
        std::size_t entities;
        QString crdRemembered;
    };
    const Step steps[] = {
        {"archive, with its CRD", fromArchive, plat, "PLAT95: 4 entities on 2 layers" + kDash + "points from PLAT95.CRD", 4,
         plat.crd},
        {"archive, folder without CRD", fromArchive, job, "JOB: 3 entities on 2 layers" + kDash + "no points file", 3, ""},
        {"recent, with its CRD", fromRecent, plat, "PLAT95: 4 entities on 2 layers" + kDash + "points from PLAT95.CRD", 4,
         plat.crd},
        {"recent, folder without CRD", fromRecent, job, "JOB: 3 entities on 2 layers" + kDash + "no points file", 3, ""},
        {"dropped with another folder's CRD: the points handed over count", droppedWithPlatPoints, job,
         "JOB: 4 entities on 2 layers", 4, plat.crd},
    };
    for (const Step& step : steps) {
        step.open(step.drawing);
        QTRY_VERIFY(!w.viewer().busy());
        QVERIFY2(w.statusText() == step.status, qPrintable(QStringLiteral("%1: %2").arg(step.what, w.statusText())));
        QCOMPARE(w.viewer().state.model->ents.size(), step.entities);
        QCOMPARE(w.viewer().state.crdPts.has_value(), step.entities == 4);
        const RecentDrawing newest = w.remembered().recent().value(0);
        QCOMPARE(newest.pl1, step.drawing.pl1);
        QCOMPARE(newest.crd, step.crdRemembered);
    }
}

// --help and --version answer on the standard output and exit 0 without a window.
void DesktopUseTest::helpAndVersionOnTheCommandLine() {
    struct Case {
        QStringList args;
        QString startsWith;
        QStringList mentions;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: draftlens [OPTION] [FILE...]", {"--version", "NAME.PL1", "NAME.PL2", "NAME.CRD"}},
        {{"-h", "JOB.PL1"}, "Usage: draftlens", {"--help"}},
        {{"--version"}, QStringLiteral("Draftlens %1\n").arg(QLatin1String(kVersion)), {}},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(QStringLiteral(DL_DESKTOP_PROGRAM), c.args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.startsWith(c.startsWith), qPrintable(out));
        for (const QString& m : c.mentions) QVERIFY2(out.contains(m), qPrintable(m));
    }
}

DL_WIDGET_TEST(DesktopUseTest)

}  // namespace desktop_use_test

#include "desktop_use_test.moc"
