// The report panel's entry line in the window: point numbers typed for their inverse, a
// record traverse typed with its closure and compass-rule adjustment and its adjusted
// points saved as PNEZD, entries that cannot be used, and the curve report's reverse
// switch with the CRD numbers of the curve's points.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "export/pnezd.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/main_window.h"
#include "viewer/survey_panel.h"

using namespace dl;
using namespace dl::test;

namespace cogo_entry_test {

// PLAT: a line from point 1 to point 2 and an arc of radius 50 round (E 1300, N 1300),
// stored clockwise from azimuth 0.5 to 2.5 radians, so that it runs counter-clockwise
// from azimuth 2.5. The CRD file: a lot corner 1 with its second pin 1' (point 4) 0.11 ft
// north of it, corners 2 and 3, point 7 on the arc's start and point 8 a foot east of its
// centre.
const Pt kArcStart{1300 + 50 * std::sin(2.5), 1300 + 50 * std::cos(2.5)};
const Pt kArcEnd{1300 + 50 * std::sin(0.5), 1300 + 50 * std::cos(0.5)};

struct Shown {
    TestDesk desk;
    MainWindow w;
    Shown() : w(desk.host()) {
        w.resize(1440, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        qobject_cast<QCheckBox*>(w.control("chkSurvey"))->setChecked(true);
        fx::Pl1Builder b;
        b.layerDef("1,LOTS,2,A,x");
        b.add(1, fx::refLineRec(1, 2));
        b.add(1, fx::arcRec(1300, 1300, 0.5f, 2.5f, 50));
        const QByteArray crd = qbytes(fx::crdFile({{"    1", 1000, 1000, 101.5, "IP"},
                                                   {"    2", 1000, 1100, 102, "IP"},
                                                   {"    3", 1100, 1000, 99, "CP"},
                                                   {"    4", 1000.11, 1000, 101.5, "IP OLD"},
                                                   {"    7", kArcStart.y, kArcStart.x, 0, "PC"},
                                                   {"    8", 1300, 1301, 0, "CTR"}}));
        w.viewer().loadFiles({IncomingFile{"PLAT.CRD", {}, crd}, IncomingFile{"PLAT.PL1", {}, qbytes(b.build())},
                              IncomingFile{"PLAT.PL2", {}, QByteArray()}});
        QTRY_VERIFY(!w.viewer().busy());
    }
    ViewerState& st() { return w.viewer().state; }
    template <typename T>
    T* c(const char* name) { return qobject_cast<T*>(w.control(name)); }
    const ReportTable& report() { return w.reportPanel()->report(); }
    void type(const QString& text) {
        QLineEdit* entry = c<QLineEdit>("cogoEntry");
        entry->setText(text);
        QTest::keyClick(entry, Qt::Key_Return);
    }
    QString errorShown() {
        QLabel* error = c<QLabel>("cogoError");
        return error->isVisible() ? error->text() : QString();
    }
    void shoot(const QString& name) {
        QDir().mkpath(DL_SCREENSHOT_DIR);
        QTest::qWait(50);   // the layout settles
        QVERIFY(w.grab().save(QStringLiteral(DL_SCREENSHOT_DIR "/") + name + ".png"));
    }
};

// The value of a summary line ("label", value, unit) of the report, or "".
QString valueOf(const ReportTable& t, const std::string& label) {
    for (const auto& row : t.rows)
        if (row.size() == 3 && row[0] == label)
            return QString::fromStdString(row[1] + (row[2].empty() ? "" : " " + row[2]));
    return {};
}

// The cell of a row of the full width under the column named `column`, in the row whose
// first cell is `first`.
QString cellOf(const ReportTable& t, const std::string& first, const std::string& column) {
    const auto col = std::find(t.header.begin(), t.header.end(), column);
    if (col == t.header.end()) return {};
    for (const auto& row : t.rows)
        if (row.size() == t.header.size() && row[0] == first)
            return QString::fromStdString(row[std::size_t(col - t.header.begin())]);
    return {};
}

QStringList legNames(const ReportTable& t) {
    QStringList legs;
    for (const auto& row : t.rows)
        if (row.size() == t.header.size()) legs << QString::fromStdString(row[0] + "-" + row[1]);
    return legs;
}


class CogoEntryTest : public QObject {
    Q_OBJECT
private slots:
    void typedPointNumbersGiveTheInverse();
    void typedTraverseAdjustedAndSavedAsPnezd();
    void entryThatCannotBeUsedKeepsTheReport();
    void curveReadReversedWithItsPointNumbers();
};

// Typed point numbers report as the same chain clicked would, the close pair without any
// zoom; the report goes out through the panel's saves; the next measuring click reports
// the chain again.
void CogoEntryTest::typedPointNumbersGiveTheInverse() {
    Shown s;
    s.shoot("cogo-entry-empty");
    s.type("1 2 3 1");
    QCOMPARE(s.report().title, std::string("inverse and closure"));
    QCOMPARE(legNames(s.report()), (QStringList{"1-2", "2-3", "3-1"}));
    QCOMPARE(valueOf(s.report(), "area"), QStringLiteral("5000 sf"));
    QCOMPARE(s.w.reportPanel()->table()->item(0, 0)->text(), QStringLiteral("1"));

    // Typed key by key: "-" goes into the line, not to the zoom it is a key for elsewhere.
    const ViewTf view = s.st().view;
    s.c<QLineEdit>("cogoEntry")->clear();
    QTest::keyClicks(s.c<QLineEdit>("cogoEntry"), "4-1");
    QTest::keyClick(s.c<QLineEdit>("cogoEntry"), Qt::Key_Return);
    QCOMPARE(s.st().view, view);
    QCOMPARE(legNames(s.report()), QStringList{"4-1"});
    QVERIFY2(s.w.reportPanel()->copyText().contains("0.11"), qPrintable(s.w.reportPanel()->copyText()));

    QTemporaryDir dir;
    s.desk.chosen = dir.filePath("pair.csv");
    s.c<QPushButton>("btnSaveReportCsv")->click();
    QTRY_VERIFY(QFile::exists(*s.desk.chosen));
    QCOMPARE(readFile(*s.desk.chosen), QByteArray::fromStdString(tableAsCsv(s.report())));
    QCOMPARE(s.desk.dialogNames.last(), QStringLiteral("PLAT-inverse.csv"));

    s.w.viewer().toggleMeasure();
    s.w.viewer().measClick({1000, 1000});
    QCOMPARE(s.report().title, std::string("inverse"));
    QCOMPARE(valueOf(s.report(), "legs"), QStringLiteral("0"));
}

// From point 1 north 100, east 100, south 100.04 and west 100: the courses end 0.04 ft
// south of the start. The compass rule corrects each course's latitude by 0.04 ft times
// its length over 400.04 ft, so the end of course 1 (new point 9, after the highest in
// use, 8) moves to N 1100.0100 and the end of course 3 to N 999.99; the last course
// comes back to point 1 exactly.
void CogoEntryTest::typedTraverseAdjustedAndSavedAsPnezd() {
    Shown s;
    const QString traverse = QStringLiteral("1; N 0 00 00 E 100; due E 100; S 0\u00b000' E 100.04; due W 100");
    s.type(traverse);
    QCOMPARE(s.report().title, std::string("record traverse and closure"));
    QCOMPARE(valueOf(s.report(), "misclosure"), QStringLiteral("0.040 ft"));
    QVERIFY(!s.c<QPushButton>("btnCogoPnezd")->isEnabled());

    s.c<QCheckBox>("chkCogoAdjust")->setChecked(true);   // works the report shown again
    const ReportTable adjusted = s.report();
    QCOMPARE(adjusted.title, std::string("record traverse adjusted by the compass rule"));
    QCOMPARE(cellOf(adjusted, "1", "correction \u0394N"), QStringLiteral("0.010"));
    QCOMPARE(cellOf(adjusted, "1", "point"), QStringLiteral("9"));
    QCOMPARE(cellOf(adjusted, "3", "N"), QStringLiteral("999.990"));
    QCOMPARE(cellOf(adjusted, "4", "point"), QStringLiteral("1"));
    QCOMPARE(cellOf(adjusted, "4", "N"), QStringLiteral("1000.000"));
    QVERIFY(!valueOf(adjusted, "adjusted area").isEmpty());
    QVERIFY(s.c<QPushButton>("btnCogoPnezd")->isEnabled());
    s.shoot("cogo-traverse-adjusted");

    // The adjusted points as PNEZD, the start as the CRD file has it; the drawing files
    // are not touched. A save the host cannot write says so and keeps the old file.
    QTemporaryDir dir;
    s.desk.chosen = dir.filePath("adjusted.csv");
    s.c<QPushButton>("btnCogoPnezd")->click();
    QTRY_VERIFY(QFile::exists(*s.desk.chosen));
    QCOMPARE(s.desk.dialogNames.last(), QStringLiteral("PLAT-adjusted.csv"));
    const QList<QByteArray> lines = readFile(*s.desk.chosen).split('\n');
    QCOMPARE(lines.size(), 5);   // four points and the last line end
    QVERIFY(lines[0].startsWith("1,1000.0000,1000.0000,101.5000,IP"));
    QVERIFY(lines[1].startsWith("9,1100.0100,1000.0000,"));
    QVERIFY(lines[3].startsWith("11,999.9900,1100.0000,"));
    QCOMPARE(s.w.statusText(), *s.desk.chosen + ": 4 adjusted points as PNEZD, " +
                                   QString::number(readFile(*s.desk.chosen).size()) + " bytes");
    writeFile(dir.filePath("old"), "old");
    s.desk.chosen = dir.filePath("old/x.csv");
    s.c<QPushButton>("btnCogoPnezd")->click();
    QTRY_COMPARE(s.w.statusText(), QStringLiteral("x.csv: not saved \u2014 Not a directory"));
    QCOMPARE(readFile(dir.filePath("old")), QByteArray("old"));

    // The report's own saves name the traverse; switched off, the adjustment goes.
    s.desk.chosen = dir.filePath("traverse.txt");
    s.c<QPushButton>("btnSaveReportTxt")->click();
    QTRY_VERIFY(QFile::exists(*s.desk.chosen));
    QCOMPARE(readFile(*s.desk.chosen), QByteArray::fromStdString(tableAsText(adjusted)));
    QCOMPARE(s.desk.dialogNames.last(), QStringLiteral("PLAT-traverse.txt"));
    s.c<QCheckBox>("chkCogoAdjust")->setChecked(false);
    QCOMPARE(s.report().title, std::string("record traverse and closure"));
    QVERIFY(!s.c<QPushButton>("btnCogoPnezd")->isEnabled());

    // Other points read: the report named the old ones, so it goes.
    s.w.viewer().loadFiles({IncomingFile{"OTHER.CRD", {}, qbytes(fx::crdFile({{"    1", 0, 0, 0, ""}}))}});
    QTRY_VERIFY(!s.w.viewer().busy());
    QVERIFY(!s.st().typed);
    QCOMPARE(s.report().title, std::string("inverse"));
}

// The library's message, naming the course, on the status line and under the entry; the
// report shown stays until an entry that can be used replaces it.
void CogoEntryTest::entryThatCannotBeUsedKeepsTheReport() {
    Shown s;
    s.type("1 2 3 1");
    const ReportTable before = s.report();
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"1; N 0 00 00 E 100; N 86 58 W", "course 2 could not be read: \"N 86 58 W\""},
        {"1 2 99", "no point 99 among the CRD points"},
        {"1; N 0 00 00 E 100; C R 1000 D 16 38 00", "course 2"},
        {"", "give two point numbers or more"},
    };
    for (const auto& c : cases) {
        s.type(QString::fromUtf8(c.text));
        QVERIFY2(s.errorShown().contains(QString::fromUtf8(c.says)), qPrintable(c.text + (": " + s.errorShown())));
        QCOMPARE(s.w.statusText(), s.errorShown());
        QCOMPARE(s.report().rows, before.rows);
    }
    s.shoot("cogo-entry-error");
    s.type("4 1");
    QCOMPARE(s.errorShown(), QString());
    QCOMPARE(legNames(s.report()), QStringList{"4-1"});
}

// A click on the curve: its start carries point 7; the centre, a foot from point 8, takes
// its number at 3 px/ft (a reach of 3.3 ft) but not at 20 px/ft (0.5 ft). Reversed, the
// curve runs from its other end and turns right, and point 7 is its end.
void CogoEntryTest::curveReadReversedWithItsPointNumbers() {
    Shown s;
    Viewer& v = s.w.viewer();
    const double mid = std::numbers::pi / 2 - 1.5;   // the arc's middle, azimuth 1.5
    const Pt onArc{1300 + 50 * std::cos(mid), 1300 + 50 * std::sin(mid)};
    QVERIFY(!s.c<QCheckBox>("chkCurveReverse")->isVisible());
    v.toggleMeasure();
    s.st().view.k = 3;
    v.measClick(onArc);
    QCOMPARE(s.report().title, std::string("curve"));
    QVERIFY(s.c<QCheckBox>("chkCurveReverse")->isVisible());
    QCOMPARE(valueOf(s.report(), "start point"), QStringLiteral("7"));
    QCOMPARE(valueOf(s.report(), "end point"), QString());
    QCOMPARE(valueOf(s.report(), "centre point"), QStringLiteral("8"));
    QCOMPARE(valueOf(s.report(), "direction"), QStringLiteral("left"));
    const QString start = valueOf(s.report(), "start"), end = valueOf(s.report(), "end");

    s.c<QCheckBox>("chkCurveReverse")->setChecked(true);
    QCOMPARE(valueOf(s.report(), "start"), end);
    QCOMPARE(valueOf(s.report(), "end"), start);
    QCOMPARE(valueOf(s.report(), "start point"), QString());
    QCOMPARE(valueOf(s.report(), "end point"), QStringLiteral("7"));
    QCOMPARE(valueOf(s.report(), "direction"), QStringLiteral("right"));
    s.shoot("cogo-curve-reversed");

    s.st().view.k = 20;
    v.measClick(onArc);   // the curve clicked again, at 20 px/ft
    QCOMPARE(valueOf(s.report(), "end point"), QStringLiteral("7"));
    QCOMPARE(valueOf(s.report(), "centre point"), QString());
}

DL_WIDGET_TEST(CogoEntryTest)

}  // namespace cogo_entry_test

#include "cogo_entry_test.moc"
