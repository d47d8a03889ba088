// The parcels panel of the window on the sample site plan (eight lots of 100 by 150 ft)
// and on the small plat of the survey tests (a curve, an easement, an open lot): the
// parcels with their areas and what the line work leaves open, a click outlining a lot
// and reporting its courses, the legal description of Lot 7 as the library writes it,
// LandXML that the schema accepts, and "show points" kept between runs.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

#include "gis/crs.h"
#include "survey/legal.h"
#include "tests/survey/plat.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/gis_command.h"
#include "viewer/main_window.h"
#include "viewer/parcels_panel.h"
#include "viewer/stage.h"
#include "viewer/survey_panel.h"

using namespace dl;
using namespace dl::test;

namespace parcels_panel_test {

const QString kDash = QStringLiteral(" \u2014 ");

DesktopHost hostWith(TestDesk& desk, std::shared_ptr<QSettings> settings) {
    desk.settings = std::move(settings);
    return desk.host();
}

// The window as the desktop program shows it, survey panels open.
struct Shown {
    TestDesk desk;
    MainWindow w;
    explicit Shown(std::shared_ptr<QSettings> settings = nullptr) : w(hostWith(desk, std::move(settings))) {
        w.resize(1440, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    ViewerState& st() { return w.viewer().state; }
    ParcelsPanel& panel() { return *w.parcelsPanel(); }
    template <typename T>
    T* c(const char* name) { return qobject_cast<T*>(w.control(name)); }
    void open(const QList<IncomingFile>& files) {
        w.viewer().loadFiles(files);
        QTRY_VERIFY(!w.viewer().busy());
        QVERIFY(st().model.has_value());
        w.showSurvey(true);
        QTRY_VERIFY(!panel().parcels().parcels.empty());
    }
    void openPlat() {
        const PlatFiles f = platFiles();
        open({IncomingFile{"PLAT.CRD", {}, qbytes(f.crd)}, IncomingFile{"PLAT.PL1", {}, qbytes(f.pl1)},
              IncomingFile{"PLAT.PL2", {}, qbytes(f.pl2)}});
    }
    int rowOf(const QString& name) {
        for (int r = 0; r < panel().table()->rowCount(); ++r)
            if (panel().table()->item(r, 0)->text() == name) return r;
        return -1;
    }
    void clickRow(int row) {
        QTableWidget* t = panel().table();
        QCoreApplication::processEvents();   // the table laid out, so that it can scroll
        t->scrollToItem(t->item(row, 0));
        QVERIFY(t->viewport()->rect().contains(t->visualItemRect(t->item(row, 0)).center()));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 0)).center());
    }
    QImage stage() {
        stage_()->canvas()->draw();
        stage_()->canvas()->repaint();
        return stage_()->canvas()->surface().copy();
    }
    DrawingStage* stage_() { return w.stage(); }
    void shoot(const QString& name) {
        QDir().mkpath(DL_SCREENSHOT_DIR);
        for (bool dark : {false, true}) {
            w.applyScheme(dark);
            QTest::qWait(30);
            QVERIFY(w.grab().save(QStringLiteral(DL_SCREENSHOT_DIR "/") + name + (dark ? "-dark.png" : "-light.png")));
        }
        w.applyScheme(false);
    }
};

// The sample's parcels found by the library itself, as the command line finds them.
std::vector<Parcel> libraryParcels(const ViewerState& s) {
    ParcelOptions o;
    o.layers = defaultParcelLayers(*s.model);
    return findParcels(*s.model, assembleModel(*s.model, s.toggles), o).parcels;
}

const Parcel& named(const std::vector<Parcel>& parcels, const std::string& name) {
    for (const Parcel& p : parcels)
        if (p.name == name) return p;
    static const Parcel none;
    return none;
}

int differingPixels(const QImage& a, const QImage& b, QPoint at, int half) {
    int n = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (a.rect().contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Runs a program; its exit code, with what it printed in `out`.
int run(const QString& program, const QStringList& args, QString& out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) return -1;
    out = QString::fromUtf8(p.readAll());
    return p.exitCode();
}


class ParcelsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void sampleLotsAreParcelsOfTheirArea();
    void clickOutlinesTheLotAndReportsItsCourses();
    void legalDescriptionOfLotSeven();
    void platCurvesOpenOutlinesAndLayers();
    void landXmlValidatesAndFailedSaveKeepsTheOldFile();
    void showPointsIsRememberedBetweenRuns();
};

// Eight lots of 100 by 150 ft: each row's area is its outline's, 15,000 sf; the gap the
// boundary line work leaves is said under the list.
void ParcelsPanelTest::sampleLotsAreParcelsOfTheirArea() {
    Shown s;
    s.open(sampleFiles());
    const std::vector<Parcel>& parcels = s.panel().parcels().parcels;
    QCOMPARE(parcels.size(), std::size_t(8));
    QTableWidget* t = s.panel().table();
    QCOMPARE(t->rowCount(), 8);
    for (int r = 0; r < 8; ++r) {
        const Parcel& p = parcels[std::size_t(r)];
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Course& c : p.courses) {
            x0 = std::min(x0, c.start.x), x1 = std::max(x1, c.start.x);
            y0 = std::min(y0, c.start.y), y1 = std::max(y1, c.start.y);
        }
        QCOMPARE(p.courses.size(), std::size_t(4));
        QCOMPARE(p.area, (x1 - x0) * (y1 - y0));
        QCOMPARE(p.area, 15000.0);
        QCOMPARE(t->item(r, 1)->text(), QStringLiteral("15,000"));
        QCOMPARE(t->item(r, 2)->text(), QStringLiteral("0.3444"));
        QCOMPARE(t->item(r, 3)->text(), QStringLiteral("500.00"));
        QCOMPARE(t->item(r, 4)->text(), QStringLiteral("4"));
    }
    QStringList names;
    for (int r = 0; r < 8; ++r) names << t->item(r, 0)->text();
    names.sort();
    QCOMPARE(names, (QStringList{"Lot 1", "Lot 2", "Lot 3", "Lot 4", "Lot 5", "Lot 6", "Lot 7", "Lot 8"}));
    QVERIFY2(s.panel().countText().startsWith("8 parcels on "), qPrintable(s.panel().countText()));
    QCOMPARE(s.panel().notesText(),
             QStringLiteral("1 outline on BOUNDARY is not closed: gap of 60.00 ft near N 8300.00 E 12510.00"));
}

// A click on Lot 7's row outlines it on the stage (the pixels inside it change, those of
// Lot 6 beside it do not) and puts its courses in the report, which a measuring click
// then takes back for the chain.
void ParcelsPanelTest::clickOutlinesTheLotAndReportsItsCourses() {
    Shown s;
    s.open(sampleFiles());
    s.w.stage()->canvas()->centreOn({12250, 8250}, 1.5);
    const QImage before = s.stage();
    const Viewport vp = s.w.stage()->canvas()->viewport();
    const auto pixel = [&](Pt w) {
        const Pt p = rotpt(vp, {sx(vp, w.x), sy(vp, w.y)});
        const double dpr = before.devicePixelRatio();
        return QPoint(qRound(p.x * dpr), qRound(p.y * dpr));
    };
    const Parcel& lot7 = named(s.panel().parcels().parcels, "LOT 7");
    QCOMPARE(lot7.centroid.x, 12300.0);

    s.clickRow(s.rowOf("Lot 7"));
    QVERIFY(s.st().parcel.has_value());
    QCOMPARE(s.st().parcel->name, std::string("LOT 7"));
    const QImage after = s.stage();
    QVERIFY(differingPixels(before, after, pixel(lot7.centroid), 10) > 100);   // the light fill
    QVERIFY(differingPixels(before, after, pixel({12300, 8275}), 2) > 0);        // the north side
    QCOMPARE(differingPixels(before, after, pixel({12200, 8200}), 10), 0);       // Lot 6

    const ReportTable& r = s.w.reportPanel()->report();
    QCOMPARE(r.title, std::string("Lot 7"));
    QCOMPARE(r.rows.size(), std::size_t(4 + 3));
    QCOMPARE(r.rows[0], (std::vector<std::string>{"1", "due E", "100.00", "", "", "", ""}));
    QCOMPARE(r.rows[1], (std::vector<std::string>{"2", "due S", "150.00", "", "", "", ""}));
    QCOMPARE(r.rows.back(), (std::vector<std::string>{"area", "15,000 sf = 0.3444 ac"}));
    s.shoot("parcels-lot7");

    s.w.viewer().toggleMeasure();
    s.w.viewer().measClick({12000, 8000});
    QCOMPARE(s.w.reportPanel()->report().title, std::string("inverse"));
    s.clickRow(s.rowOf("Lot 7"));   // again: the lot's courses once more, the chain cleared
    QCOMPARE(s.w.reportPanel()->report().title, std::string("Lot 7"));
    QVERIFY(s.st().measPts.empty());

    // A toggle finds the parcels again and drops the outline with the rows it came from.
    s.c<QCheckBox>("chkStitch")->setChecked(true);
    QVERIFY(!s.st().parcel);
    QTRY_COMPARE(s.panel().table()->rowCount(), 8);
    QCOMPARE(s.w.reportPanel()->report().title, std::string("inverse"));
}

// The description is the library's for Lot 7 from every corner and in both directions;
// Copy, TXT and print give the same text.
void ParcelsPanelTest::legalDescriptionOfLotSeven() {
    QTemporaryDir dir;
    Shown s;
    s.open(sampleFiles());
    QVERIFY(s.panel().legalText().isEmpty());
    QVERIFY(!s.c<QPushButton>("btnCopyLegal")->isEnabled());
    s.clickRow(s.rowOf("Lot 7"));
    const std::vector<Parcel> library = libraryParcels(s.st());
    const Parcel& lot7 = named(library, "LOT 7");
    QCOMPARE(s.panel().beginCorner()->maximum(), 4);
    for (const bool ccw : {false, true})
        for (int begin = 1; begin <= 4; ++begin) {
            s.panel().beginCorner()->setValue(begin);
            s.panel().counterclockwise()->setChecked(ccw);
            QCOMPARE(s.panel().legalText(),
                     QString::fromStdString(legalDescription(lot7, LegalOptions{std::size_t(begin), ccw})));
        }
    s.panel().beginCorner()->setValue(1);
    s.panel().counterclockwise()->setChecked(false);
    const QString text = s.panel().legalText();
    QVERIFY(text.startsWith("Beginning at the north-west corner of Lot 7, at N 8275.00 E 12250.00; thence due E, "
                            "100.00 feet;"));

    s.c<QPushButton>("btnCopyLegal")->click();
    QCOMPARE(QApplication::clipboard()->text(), text);

    s.desk.chosen = dir.filePath("lot7.txt");
    s.c<QPushButton>("btnSaveLegal")->click();
    QTRY_VERIFY(s.w.statusText().startsWith(dir.filePath("lot7.txt") + ": legal description of Lot 7, "));
    QCOMPARE(s.desk.dialogNames.last(), QStringLiteral("SITEPLAN-Lot7-legal.txt"));
    QCOMPARE(QString::fromUtf8(readFile(dir.filePath("lot7.txt"))), text);

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("lot7.pdf"));
    QVERIFY(s.panel().printLegal(printer));
    QString printed;
    QCOMPARE(run("pdftotext", {dir.filePath("lot7.pdf"), "-"}, printed), 0);
    QVERIFY2(printed.simplified().contains("north-west corner of Lot 7"), qPrintable(printed));
}

// The plat: Lot 3's curve reported with its radius, the open lot said in the panel, and a
// layer chosen by hand (the easement alone) giving only its own parcel.
void ParcelsPanelTest::platCurvesOpenOutlinesAndLayers() {
    Shown s;
    s.openPlat();
    QCOMPARE(s.panel().table()->rowCount(), 4);
    QVERIFY2(s.panel().notesText().contains("1 outline on LOTS is not closed: gap of 0.50 ft near N 1300.00 E 1099.75"),
             qPrintable(s.panel().notesText()));
    s.clickRow(s.rowOf("Lot 3"));
    int curves = 0;
    for (const auto& row : s.w.reportPanel()->report().rows)
        if (row.size() == 7 && !row[3].empty()) {
            ++curves;
            QCOMPARE(row[4], std::string("125.00"));
        }
    QCOMPARE(curves, 1);
    QVERIFY(s.panel().legalText().contains("along a curve to the"));
    s.shoot("parcels-plat");

    QCOMPARE(s.panel().layers(), (std::vector<int>{1, 2, 3}));
    // Ticked off in the Layers menu, the lot layers leave the easement alone.
    QMenu* menu = s.c<QPushButton>("btnParcelLayers")->menu();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == "1 BOUNDARY" || a->text() == "2 LOTS") a->setChecked(false);
    QCOMPARE(s.panel().layers(), std::vector<int>{3});
    QVERIFY(!s.st().parcel);
    // They are found on a worker thread: the panel says so until they come.
    QVERIFY(s.panel().searching());
    QVERIFY2(s.panel().countText().startsWith("finding parcels on EASEMENT"), qPrintable(s.panel().countText()));
    QTRY_VERIFY(!s.panel().searching());
    QCOMPARE(s.panel().table()->rowCount(), 1);
    QCOMPARE(s.panel().table()->item(0, 0)->text(), QStringLiteral("10' UTILITY ESMT"));
    QCOMPARE(s.panel().notesText(), QString());
    s.panel().chooseLayers({4});   // text only: no outline, and the panel says so
    QTRY_VERIFY(!s.panel().searching());
    QCOMPARE(s.panel().table()->rowCount(), 0);
    QCOMPARE(s.panel().notesText(), QStringLiteral("no closed outline on TEXT: no parcels"));
    QVERIFY(!s.c<QPushButton>("btnLandXml")->isEnabled());
}

// In EPSG:2239 (US survey feet) the document names the system and the unit and passes the
// schema; a save the host cannot write says so and leaves the saved file as it was.
void ParcelsPanelTest::landXmlValidatesAndFailedSaveKeepsTheOldFile() {
    QTemporaryDir dir;
    Shown s;
    s.open(sampleFiles());
    std::string err;
    s.w.gisPlace()->choose(gis::parseCrs("EPSG:2239", err), "EPSG:2239");
    QVERIFY2(s.w.gisPlace()->crs(), err.c_str());

    const QString path = dir.filePath("SITEPLAN.xml");
    s.desk.chosen = path;
    s.c<QPushButton>("btnLandXml")->click();
    QTRY_VERIFY2(s.w.statusText().startsWith(path + ": 8 parcels and "), qPrintable(s.w.statusText()));
    QVERIFY2(s.w.statusText().contains(" as LandXML in EPSG:2239 ("), qPrintable(s.w.statusText()));
    QCOMPARE(s.desk.dialogNames.last(), QStringLiteral("SITEPLAN.xml"));
    const QByteArray saved = readFile(path);
    QCOMPARE(saved.count("<Parcel "), qsizetype(8));
    QVERIFY(saved.contains("epsgCode=\"2239\""));
    QVERIFY(saved.contains("USSurveyFoot"));
    if (QFileInfo::exists(DL_LANDXML_SCHEMA)) {
        QString out;
        QCOMPARE(run("xmllint", {"--noout", "--schema", DL_LANDXML_SCHEMA, path}, out), 0);
        QVERIFY2(out.contains("validates"), qPrintable(out));
    } else {
        qWarning("the schema %s is absent: LandXML not validated", DL_LANDXML_SCHEMA);
    }

    writeFile(dir.filePath("plain.txt"), "a file, not a folder");
    s.desk.chosen = dir.filePath("plain.txt/SITEPLAN.xml");
    s.w.exportLandXml();   // the GIS menu's way to the same command
    QTRY_COMPARE(s.w.statusText(), QStringLiteral("SITEPLAN.xml: not saved") + kDash + "Not a directory");
    QCOMPARE(readFile(path), saved);
    QCOMPARE(readFile(dir.filePath("plain.txt")), QByteArray("a file, not a folder"));
}

// The switch is kept in the settings store: a new window starts with the points shown.
void ParcelsPanelTest::showPointsIsRememberedBetweenRuns() {
    QTemporaryDir dir;
    const auto store = [&] { return std::make_shared<QSettings>(dir.filePath("draftlens.ini"), QSettings::IniFormat); };
    {
        Shown s(store());
        QVERIFY(!s.c<QCheckBox>("chkPoints")->isChecked());
        s.c<QCheckBox>("chkPoints")->setChecked(true);
    }
    {
        Shown s(store());
        QVERIFY(s.c<QCheckBox>("chkPoints")->isChecked());
        QVERIFY(s.st().showPoints);
        s.c<QCheckBox>("chkPoints")->setChecked(false);
    }
    Shown s(store());
    QVERIFY(!s.st().showPoints);
}

DL_WIDGET_TEST(ParcelsPanelTest)

}  // namespace parcels_panel_test

#include "parcels_panel_test.moc"
