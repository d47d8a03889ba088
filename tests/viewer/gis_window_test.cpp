// The window's place on the earth: the coordinate-system dialog over PROJ's database, the
// choice remembered per drawing, latitude and longitude in the readout, NAME.prj written
// on request, and "Export GIS…" through the desktop host's save dialog.
#include "tests/viewer/test_desk.h"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QMenu>
#include <QtTest>

#include "tests/viewer/widget_test_main.h"
#include "tools/dev/fixture/fixture.h"
#include "viewer/canvas.h"
#include "viewer/crs_dialog.h"
#include "viewer/gis_command.h"
#include "viewer/main_window.h"
#include "viewer/stage.h"

using namespace dl;
using namespace dl::test;

namespace gis_window_test {

// A lot in NAD83 Georgia East (US survey feet) state plane coordinates.
constexpr double kE0 = 708000.25, kN0 = 546000.5;
// pyproj (PROJ 9.1) puts EPSG:2239 E 708150.25, N 546100.5 at EPSG:4269 longitude
// -81.999866076, latitude 31.501429922: the figures the readout must show.
constexpr double kProbeE = 708150.25, kProbeN = 546100.5;
constexpr double kPyprojLon = -81.999866076, kPyprojLat = 31.501429922;

QByteArray bytesOf(const fx::Buf& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// LOT.PL1, LOT.PL2 and LOT.CRD in `dir`; the paths, CRD first.
// The lot; with `unplaced`, a fifth line to a point that neither file gives.
QStringList writeLot(const QString& dir, bool unplaced = false) {
    const double corners[4][2] = {{kE0, kN0}, {kE0 + 300, kN0}, {kE0 + 300, kN0 + 200.75}, {kE0, kN0 + 200.75}};
    fx::Pl2Builder pl2(5);
    std::vector<fx::CrdRecord> crd;
    fx::Pl1Builder pl1;
    pl1.setting(1, 40).layerDef("1,BOUNDARY,3,A,0");
    for (int i = 0; i < 4; ++i) {
        pl2.slot(i + 1, corners[i][0], corners[i][1]);
        crd.push_back({std::to_string(i + 1), corners[i][1], corners[i][0], 250, "IP"});
        pl1.add(1, fx::refLineRec(std::uint16_t(i + 1), std::uint16_t((i + 1) % 4 + 1)));
    }
    if (unplaced) pl1.add(1, fx::refLineRec(1, 9));
    const QStringList paths = {dir + "/LOT.CRD", dir + "/LOT.PL1", dir + "/LOT.PL2"};
    writeFile(paths[0], bytesOf(fx::crdFile(crd)));
    writeFile(paths[1], bytesOf(pl1.build()));
    writeFile(paths[2], bytesOf(pl2.b));
    return paths;
}

// Latitude and longitude read back from the readout's degrees, minutes and seconds.
std::optional<std::pair<double, double>> latLonIn(const QString& readout) {
    static const QRegularExpression dms(
        QStringLiteral("(\\d+)\u00b0(\\d+)'([\\d.]+)\"([NS]) (\\d+)\u00b0(\\d+)'([\\d.]+)\"([EW])"));
    const auto m = dms.match(readout);
    if (!m.hasMatch()) return std::nullopt;
    const auto deg = [&](int at, const QString& negative) {
        const double v = m.captured(at).toDouble() + m.captured(at + 1).toDouble() / 60 + m.captured(at + 2).toDouble() / 3600;
        return m.captured(at + 3) == negative ? -v : v;
    };
    return std::make_pair(deg(1, QStringLiteral("S")), deg(5, QStringLiteral("W")));
}

struct Window {
    MainWindow w;
    explicit Window(TestDesk& desk, const QStringList& files) : w(desk.host()) {
        w.resize(1100, 700);
        w.show();
        w.viewer().loadFiles(filesAt(files));
        QTRY_VERIFY(!w.viewer().busy());
        QVERIFY(w.viewer().state.model);
    }
    QString readoutAt(Pt world) {
        Canvas* canvas = w.stage()->canvas();
        canvas->centreOn(world, 1000);   // a thousandth of a foot a pixel
        const QPointF centre = QRectF(canvas->rect()).center();
        QMouseEvent move(QEvent::MouseMove, centre, canvas->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        return w.control("coord")->property("text").toString();
    }
};


class GisWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chooseRememberAndReadLatitudeLongitude();
    void refusalsAndThePrjFile();
    void exportGisSaysWhatWasWritten();

private:
    QTemporaryDir tmp_;
    std::shared_ptr<QSettings> settings() {
        return std::make_shared<QSettings>(tmp_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }
};

void GisWindowTest::chooseRememberAndReadLatitudeLongitude() {
    QDir().mkpath(tmp_.filePath("a"));
    const QStringList lot = writeLot(tmp_.filePath("a"));
    TestDesk desk;
    desk.settings = settings();
    {
        Window win(desk, lot);
        QVERIFY(!win.w.gisPlace()->crs());
        QVERIFY(!win.readoutAt({kProbeE, kProbeN}).contains(QChar(0x00b0)));   // no system: N and E alone

        CrsDialog* d = win.w.chooseCrs();
        QVERIFY(d && d->isVisible());
        d->findChild<QLineEdit*>("crsSearch")->setText("UTM zone 17N");
        d->search();
        QVERIFY(!d->select("EPSG:32617"));   // listed, in metres: not to be picked
        auto* list = d->findChild<QTreeWidget*>("crsList");
        const auto utm = list->findItems("EPSG:32617", Qt::MatchExactly, 0);
        QCOMPARE(utm.size(), 1);
        QCOMPARE(utm.front()->text(2), QStringLiteral("m"));
        QVERIFY(!(utm.front()->flags() & Qt::ItemIsEnabled));

        d->findChild<QLineEdit*>("crsSearch")->setText("2239");
        QTRY_VERIFY(list->topLevelItemCount() > 0 && list->topLevelItem(0)->text(0) == "EPSG:2239");
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("US survey ft"));
        QDir().mkpath(DL_SCREENSHOT_DIR);
        QVERIFY(d->grab().save(DL_SCREENSHOT_DIR "/crs_dialog.png"));
        QVERIFY(d->select("EPSG:2239"));
        d->findChild<QPushButton*>("btnUseCrs")->click();
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(win.w.gisPlace()->crs());
        QVERIFY(win.w.statusText().contains("EPSG:2239"));
        QVERIFY(!QFileInfo::exists(tmp_.filePath("a/LOT.prj")));   // nothing written beside the drawing

        const QString readout = win.readoutAt({kProbeE, kProbeN});
        QVERIFY2(readout.startsWith("N 546100.50  E 708150.25 \u2014 "), qPrintable(readout));
        const auto ll = latLonIn(readout);
        QVERIFY2(ll, qPrintable(readout));
        QVERIFY(std::abs(ll->first - kPyprojLat) < 1e-5);
        QVERIFY(std::abs(ll->second - kPyprojLon) < 1e-5);
        QCoreApplication::processEvents();   // the footer laid out for the longer readout
        QVERIFY(win.w.grab().save(DL_SCREENSHOT_DIR "/gis_readout.png"));
    }
    // The next run opens the drawing with its system.
    Window again(desk, lot);
    QVERIFY(again.w.gisPlace()->crs());
    QCOMPARE(QString::fromStdString(again.w.gisPlace()->crs()->given), QStringLiteral("EPSG:2239"));
    QVERIFY(latLonIn(again.readoutAt({kProbeE, kProbeN})));
}

void GisWindowTest::refusalsAndThePrjFile() {
    QDir().mkpath(tmp_.filePath("b"));
    const QStringList lot = writeLot(tmp_.filePath("b"));
    TestDesk desk;
    desk.settings = settings();
    Window win(desk, lot);
    CrsDialog* d = win.w.chooseCrs();
    d->findChild<QLineEdit*>("crsSearch")->setText("2227");   // California zone 3: not where the lot lies
    d->search();
    QVERIFY(d->select("EPSG:2227"));
    QVERIFY(!d->useSelected());
    QVERIFY2(d->line().contains("the drawing does not lie where EPSG:2227"), qPrintable(d->line()));
    QVERIFY(d->isVisible());
    QVERIFY(!win.w.gisPlace()->crs());

    d->findChild<QLineEdit*>("crsSearch")->setText("2239");
    d->search();
    QVERIFY(d->select("EPSG:2239"));
    d->findChild<QPushButton*>("btnWritePrj")->click();
    QVERIFY2(d->line().startsWith("written: "), qPrintable(d->line()));
    QVERIFY(QFileInfo::exists(tmp_.filePath("b/LOT.prj")));
    d->close();

    // A NAME.prj beside the drawing gives its system where none was chosen; local
    // coordinates chosen in the window win over it.
    TestDesk fresh;
    fresh.settings = std::make_shared<QSettings>(tmp_.filePath("other.ini"), QSettings::IniFormat);
    {
        Window fromPrj(fresh, lot);
        QVERIFY(fromPrj.w.gisPlace()->crs());
        CrsDialog* local = fromPrj.w.chooseCrs();
        local->findChild<QLineEdit*>("crsSearch")->setText("local");
        local->search();
        QVERIFY(local->select(QString()));
        QVERIFY(local->useSelected());
        QVERIFY(!fromPrj.w.gisPlace()->crs());
    }
    Window localAgain(fresh, lot);
    QVERIFY(!localAgain.w.gisPlace()->crs());

    // Control points picked with the file chooser: read, fitted and reported, or refused.
    const struct {
        const char* text;
        const char* status;
        bool taken;
    } controls[] = {
        {"1,546000.5,708000.25\n3,546201.25,708300.25\n", "control points: 2 from ctl.csv", true},
        {"LOCAL,GRID_N,GRID_E\n", "ctl.csv: not used", false},
    };
    for (const auto& c : controls) {
        writeFile(tmp_.filePath("ctl.csv"), c.text);
        localAgain.w.setFileChooser([this](const QString&, const QStringList&) {
            return QStringList{tmp_.filePath("ctl.csv")};
        });
        localAgain.w.chooseControlPoints();
        QVERIFY2(localAgain.w.statusText().startsWith(c.status), qPrintable(localAgain.w.statusText()));
        QCOMPARE(localAgain.w.gisPlace()->hasControl(), c.taken);
        if (c.taken) localAgain.w.viewer().openRecorded(lot[1], lot[2], lot[0]);   // a new opening drops them
        QTRY_VERIFY(!localAgain.w.gisPlace()->hasControl());
    }
}

void GisWindowTest::exportGisSaysWhatWasWritten() {
    QDir().mkpath(tmp_.filePath("c"));
    const QStringList lot = writeLot(tmp_.filePath("c"));
    TestDesk desk;
    desk.settings = std::make_shared<QSettings>(tmp_.filePath("export.ini"), QSettings::IniFormat);
    Window win(desk, lot);

    // The file is written on a worker thread; the window says so and takes no second
    // export meanwhile.
    const auto exportAndWait = [&win] {
        win.w.exportGis();
        QTRY_VERIFY_WITH_TIMEOUT(!win.w.gisPlace()->exporting(), 60000);
    };

    // Without a system GeoJSON is refused: nothing written, nothing called verified.
    desk.chosen = tmp_.filePath("c/lot.geojson");
    exportAndWait();
    QVERIFY2(win.w.statusText().contains("not saved"), qPrintable(win.w.statusText()));
    QVERIFY(!win.w.statusText().contains("verified"));
    QVERIFY(!QFileInfo::exists(*desk.chosen));

    std::string err;
    win.w.gisPlace()->choose(gis::parseCrs("EPSG:2239", err), "EPSG:2239");
    const struct {
        const char* chosen;
        const char* written;   // what is on disk after
        const char* format;
    } cases[] = {
        {"c/lot.gpkg", "c/lot.gpkg", "GeoPackage"},
        {"c/lot.shp", "c/lot/lines.shp", "Shapefile"},
    };
    for (const auto& c : cases) {
        desk.chosen = tmp_.filePath(c.chosen);
        win.w.exportGis();
        QVERIFY(win.w.gisPlace()->exporting());
        QVERIFY2(win.w.statusText().startsWith("writing " + QFileInfo(*desk.chosen).fileName()),
                 qPrintable(win.w.statusText()));
        const int dialogs = desk.dialogNames.size();
        win.w.exportGis();
        QCOMPARE(desk.dialogNames.size(), dialogs);
        QVERIFY2(win.w.statusText().contains("still being written"), qPrintable(win.w.statusText()));
        QTRY_VERIFY_WITH_TIMEOUT(!win.w.gisPlace()->exporting(), 60000);
        const QString status = win.w.statusText();
        QVERIFY2(status.contains(c.format) && status.contains("4 lines") && status.endsWith("; verified"),
                 qPrintable(status));
        QVERIFY2(QFileInfo::exists(tmp_.filePath(c.written)), c.written);
    }
    // KML is in WGS 84: from NAD83 only through a grid or to 4 m, beyond the accuracy the
    // command line asks by default, which the window keeps.
    desk.chosen = tmp_.filePath("c/lot.kml");
    exportAndWait();
    QVERIFY2(win.w.statusText().contains("not saved") && win.w.statusText().contains("accurate to 4 m"),
             qPrintable(win.w.statusText()));
    QVERIFY(!QFileInfo::exists(*desk.chosen));
    // Accepting a coarser transformation in the GIS menu writes it, and is remembered.
    const auto* accuracy = win.w.findChild<QMenu*>("gisAccuracyMenu");
    QVERIFY(accuracy);
    for (QAction* a : accuracy->actions())
        if (a->text() == "5 m") a->trigger();
    QCOMPARE(win.w.remembered().gisAccuracy(), 5.0);
    exportAndWait();
    QVERIFY2(win.w.statusText().contains("KML") && win.w.statusText().endsWith("; verified"),
             qPrintable(win.w.statusText()));
    QVERIFY(QFileInfo::exists(*desk.chosen));
    QCOMPARE(desk.dialogFilters.last().extensions,
             QStringList({"gpkg", "shp", "geojson", "kml"}));
    QCOMPARE(QFileInfo(desk.dialogNames.last()).fileName(), QStringLiteral("LOT.gpkg"));
    QCOMPARE(win.w.remembered().folder(DialogFolder::Gis), tmp_.filePath("c"));

    // A drawing that lost a record is written as it stands, and not called whole.
    QDir().mkpath(tmp_.filePath("d"));
    Window lost(desk, writeLot(tmp_.filePath("d"), true));
    lost.w.gisPlace()->choose(gis::parseCrs("EPSG:2239", err), "EPSG:2239");
    desk.chosen = tmp_.filePath("d/lot.gpkg");
    lost.w.exportGis();
    QTRY_VERIFY_WITH_TIMEOUT(!lost.w.gisPlace()->exporting(), 60000);
    QVERIFY2(lost.w.statusText().endsWith("; verified, but incomplete: 1 record needs points the PL2 and CRD files do "
                                          "not give"),
             qPrintable(lost.w.statusText()));
    QVERIFY(QFileInfo::exists(*desk.chosen));
}

DL_WIDGET_TEST(GisWindowTest)

}  // namespace gis_window_test

#include "gis_window_test.moc"
