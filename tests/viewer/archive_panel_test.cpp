// The archive panel in the window, over an index made here from two fixture drawings:
// opened through the window's chooser and again at the next start; text and place
// searches with their rows and pictures; opening a hit, which opens its drawing from disk
// and shows the text as Find does or the place at the stage centre; and what goes wrong
// (a query the syntax rejects, files gone, a drawing that no longer builds, databases
// that are not an index) said in words. Screenshots of the panel for a person to look at.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QtTest>

#include "archive/index.h"
#include "archive/tree.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/archive_panel.h"
#include "viewer/find_bar.h"
#include "viewer/main_window.h"
#include "viewer/stage.h"
#include "viewer/text_match.h"

using namespace dl;
using namespace dl::test;

namespace archive_panel_test {

// GATE, in its own folder: a road line and two pooled texts, "SOUTH GATE" 3 ft tall and
// "LOT 9", far from JOB (tests/viewer/drawings.h), whose "LOT 7" stands at E 1020, N 2020.
QByteArray gatePl1(std::uint32_t gateAt, std::uint32_t lotAt) {
    fx::Pl1Builder b;
    b.layerDef("3,ROAD,3,D,x");
    b.add(3, fx::lineRec(5000, 6000, 0.5f, 120));
    b.add(5, fx::textRec(gateAt, 3.0f, 0, 5010, 6010, 0));
    b.add(5, fx::textRec(lotAt, 2.0f, 0, 5040, 6030, 0));
    return qbytes(b.build());
}

void writeGate(const QString& dir) {
    fx::Pl2Builder pool;
    const std::uint32_t gate = pool.addString("SOUTH GATE");
    const std::uint32_t lot = pool.addString("LOT 9");
    writeFile(dir + "/GATE.PL1", gatePl1(gate, lot));
    writeFile(dir + "/GATE.PL2", qbytes(pool.b));
}

void sqlExec(const QString& db, const char* sql) {
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// The folder tree and its index: plans/north/JOB.PL1 + PL2 + NORTH.CRD (points 7 and 8),
// plans/south/GATE.PL1 + PL2; the index at archive.sqlite, a settings file beside it.
struct Archive {
    QTemporaryDir dir;
    QString root, db;
    Archive() : root(dir.filePath("plans")), db(dir.filePath("archive.sqlite")) {
        QVERIFY(QDir(root).mkpath("north") && QDir(root).mkpath("south"));
        writeFile(root + "/north/JOB.PL1", jobPl1());
        writeFile(root + "/north/JOB.PL2", jobPl2());
        writeFile(root + "/north/NORTH.CRD", crdPoints78());
        writeGate(root + "/south");
        std::vector<std::string> problems;
        IndexDb index(db.toStdString(), IndexDb::Mode::Update);
        const IndexStats st = updateIndex(index, findDrawings({root.toStdString()}, problems));
        QCOMPARE(st.added, 2);
    }
    QString path(const char* rel) const { return root + "/" + QLatin1String(rel); }
    std::shared_ptr<QSettings> settings() const {
        return std::make_shared<QSettings>(dir.filePath("draftlens.ini"), QSettings::IniFormat);
    }
};

// The window as the desktop program shows it, its chooser answering with `chosen`.
struct Shown {
    TestDesk desk;
    MainWindow w;
    QString chosen;
    QStringList chooserTitles;
    explicit Shown(std::shared_ptr<QSettings> settings = nullptr) : w((desk.settings = settings, desk.host())) {
        w.setFileChooser([this](const QString& title, const QStringList&) {
            chooserTitles << title;
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        });
        w.resize(1440, 900);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    ArchivePanel& panel() { return *w.archivePanel(); }
    ViewerState& st() { return w.viewer().state; }
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < panel().results()->count(); ++i) out << panel().results()->item(i)->text();
        return out;
    }
    void searchText(const QString& query) {
        panel().setMode(ArchivePanel::Mode::Text);
        panel().textField()->clear();
        QTest::keyClicks(panel().textField(), query);
        QTest::keyClick(panel().textField(), Qt::Key_Return);
    }
    void searchPlace(double north, double east, double radius) {
        panel().setMode(ArchivePanel::Mode::Place);
        panel().northField()->setValue(north);
        panel().eastField()->setValue(east);
        panel().radiusField()->setValue(radius);
        QTest::keyClick(panel().radiusField(), Qt::Key_Return);
    }
    // Enter on the row, and the viewer done with the files it was handed.
    void openRow(int row) {
        panel().results()->setFocus();
        panel().results()->setCurrentRow(row);
        QTest::keyClick(panel().results(), Qt::Key_Return);
        QTRY_VERIFY(!w.viewer().busy());
        QTest::qWait(20);   // the intake's last event has been handled
    }
    Pt stageCentre() {
        const Viewport vp = w.stage()->canvas()->viewport();
        return worldAt(vp, {vp.W / 2, vp.H / 2});
    }
};

bool near(Pt a, Pt b, double tol = 1e-3) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

Pt boxCentre(const std::array<Pt, 4>& b) {
    return {(b[0].x + b[1].x + b[2].x + b[3].x) / 4, (b[0].y + b[1].y + b[2].y + b[3].y) / 4};
}

// Pixels of the picture that are not white: the drawing is on it.
int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) != QColor(Qt::white);
    return n;
}


class ArchivePanelTest : public QObject {
    Q_OBJECT
private slots:
    void findsTextsAndOpensTheHitAsFindShowsIt();
    void findsDrawingsByPlaceAndCentresThePoint();
    void placeSearchStartsAtTheViewCentre();
    void mistakesAreSaidInWords();
    void refusesFilesThatAreNotAnIndex();
    void theIndexOpensAgainAtTheNextStart();
};

void ArchivePanelTest::findsTextsAndOpensTheHitAsFindShowsIt() {
    Archive a;
    Shown s;
    QVERIFY(s.panel().isHidden());
    s.chosen = a.db;
    QTest::keySequence(&s.w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QCOMPARE(s.chooserTitles, QStringList{"Archive index"});
    QVERIFY(s.w.control("btnOpenIndex")->toolTip().endsWith("(Ctrl+Shift+O)"));
    QVERIFY(s.panel().isVisible());
    QCOMPARE(s.panel().indexPath(), a.db);
    QCOMPARE(s.w.statusText(), QStringLiteral("archive index archive.sqlite opened"));

    // Rows: the drawing below the indexed folder, the text, where it stands.
    s.searchText("lot");
    QCOMPARE(s.rows().size(), 2);
    QVERIFY(s.rows().contains("north/JOB.PL1\nLOT 7\nN 2020.00  E 1020.00"));
    QVERIFY(s.rows().contains("south/GATE.PL1\nLOT 9\nN 6030.00  E 5040.00"));
    QCOMPARE(s.panel().noteText(), QStringLiteral("2 texts found"));

    // Each drawing's picture, made on the side, shows the drawing.
    QTRY_VERIFY(!s.panel().thumbnailsPending());
    for (const char* rel : {"north/JOB.PL1", "south/GATE.PL1"}) {
        const std::optional<QImage> picture = s.panel().thumbnailOf(a.path(rel));
        QVERIFY2(picture && !picture->isNull(), rel);
        QVERIFY2(inkedPixels(*picture) > 10, rel);
    }
    s.searchText("gate");
    QCOMPARE(s.rows(), QStringList{"south/GATE.PL1\nSOUTH GATE\nN 6010.00  E 5010.00"});

    // Enter opens GATE from its files and shows the text as Find does: outlined, centred,
    // zoomed in until it can be read.
    s.openRow(0);
    QCOMPARE(s.st().baseName, QStringLiteral("GATE"));
    QCOMPARE(s.st().pend.pl1Path, a.path("south/GATE.PL1"));
    QVERIFY(s.st().pend.pl2.has_value());
    QVERIFY(s.st().found.has_value());
    const std::vector<PlacedText> gates = findTexts(s.st().assembled, "SOUTH GATE");
    QCOMPARE(gates.size(), std::size_t(1));
    const Text& gate = gates[0].text;
    QVERIFY(near({gate.x, gate.y}, {5010, 6010}));
    QCOMPARE(*s.st().found, textBox(gate));
    QVERIFY(near(s.stageCentre(), boxCentre(textBox(gate))));
    QVERIFY(s.st().view.k * gate.h >= kFindMinTextPx);

    QDir().mkpath(DL_SCREENSHOT_DIR);
    s.searchText("lot");
    QTRY_VERIFY(!s.panel().thumbnailsPending());
    for (bool dark : {false, true}) {
        s.w.applyScheme(dark);
        QTest::qWait(30);
        QVERIFY(s.w.grab().save(QStringLiteral(DL_SCREENSHOT_DIR) + (dark ? "/archive-dark.png" : "/archive-light.png")));
    }
}

void ArchivePanelTest::findsDrawingsByPlaceAndCentresThePoint() {
    Archive a;
    Shown s;
    QVERIFY(s.w.openArchiveIndexAt(a.db));
    s.searchPlace(2015, 1000, 10);   // inside JOB's ground, far from GATE's
    QCOMPARE(s.rows(), QStringList{"north/JOB.PL1\ninside"});
    QVERIFY(s.panel().noteText().startsWith("1 drawing within 10.00 ft of N 2015.00  E 1000.00"));
    s.searchPlace(2015, 1000, 1e6);   // both, nearest first
    QCOMPARE(s.rows().size(), 2);
    QVERIFY(s.rows()[1].startsWith("south/GATE.PL1\n"));
    QVERIFY(s.rows()[1].endsWith(" ft"));
    QTRY_VERIFY(!s.panel().thumbnailsPending());
    QDir().mkpath(DL_SCREENSHOT_DIR);
    QVERIFY(s.panel().grab().save(QStringLiteral(DL_SCREENSHOT_DIR "/archive-place-light.png")));

    // Opening JOB reads its CRD too, as the index did: the line between points 7 and 8.
    s.openRow(0);
    QCOMPARE(s.st().baseName, QStringLiteral("JOB"));
    QCOMPARE(s.st().crdPath, a.path("north/NORTH.CRD"));
    QCOMPARE(s.st().model->ents.size(), std::size_t(4));
    QVERIFY(near(s.stageCentre(), {1000, 2015}));
    QVERIFY(!s.st().found.has_value());
}

// The place fields take the centre of the view when the place search is shown, until a
// point is typed into them.
void ArchivePanelTest::placeSearchStartsAtTheViewCentre() {
    Archive a;
    Shown s;
    QVERIFY(s.w.openArchiveIndexAt(a.db));
    s.searchText("gate");
    s.openRow(0);
    s.w.stage()->canvas()->centreOn({5030.25, 6020.5});
    s.panel().setMode(ArchivePanel::Mode::Place);
    QCOMPARE(s.panel().northField()->value(), 6020.5);
    QCOMPARE(s.panel().eastField()->value(), 5030.25);
    s.panel().radiusField()->setValue(0);
    QTest::keyClick(s.panel().radiusField(), Qt::Key_Return);
    QCOMPARE(s.rows(), QStringList{"south/GATE.PL1\ninside"});

    // The view moved: the search goes from its new centre.
    s.w.stage()->canvas()->centreOn({1000, 2015});
    QTest::keyClick(s.panel().radiusField(), Qt::Key_Return);
    QCOMPARE(s.rows(), QStringList{"north/JOB.PL1\ninside"});

    // A point typed stays.
    s.panel().northField()->selectAll();
    QTest::keyClicks(s.panel().northField(), "6010");
    s.panel().eastField()->selectAll();
    QTest::keyClicks(s.panel().eastField(), "5010");
    s.w.stage()->canvas()->centreOn({0, 0});
    s.panel().setMode(ArchivePanel::Mode::Text);
    s.panel().setMode(ArchivePanel::Mode::Place);
    QTest::keyClick(s.panel().radiusField(), Qt::Key_Return);
    QCOMPARE(s.panel().northField()->value(), 6010.0);
    QCOMPARE(s.rows(), QStringList{"south/GATE.PL1\ninside"});
}

void ArchivePanelTest::mistakesAreSaidInWords() {
    Archive a;
    Shown s;
    QVERIFY(s.w.openArchiveIndexAt(a.db));

    // Plain text has no syntax to get wrong: the quote is looked for. With the advanced
    // switch the text is a full-text query, and the syntax's reason shows under the field.
    s.searchText("LOT \"7");
    QCOMPARE(s.panel().noteText(), QStringLiteral("no text found"));
    s.panel().advancedSwitch()->click();
    s.searchText("LOT \"7");
    QVERIFY2(s.panel().noteText().startsWith("the search text is not a valid query ("), qPrintable(s.panel().noteText()));
    QVERIFY(s.rows().isEmpty());
    s.panel().advancedSwitch()->click();
    s.searchText("   ");
    QCOMPARE(s.panel().noteText(), QStringLiteral("type some text to look for"));

    // GATE's PL1 spoilt since it was indexed: a plain picture, and the viewer's own words
    // when it is opened; JOB's PL2 gone: the status line names it, nothing opens.
    writeFile(a.path("south/GATE.PL1"), damagedPl1());
    QVERIFY(QFile::remove(a.path("north/JOB.PL2")));
    s.searchText("lot");
    QTRY_VERIFY(!s.panel().thumbnailsPending());
    for (const char* rel : {"north/JOB.PL1", "south/GATE.PL1"}) {
        const std::optional<QImage> picture = s.panel().thumbnailOf(a.path(rel));
        QVERIFY2(picture && picture->isNull(), rel);
    }
    const int job = s.rows()[0].startsWith("north/") ? 0 : 1;
    QVERIFY(s.rows()[job].startsWith("north/"));
    s.openRow(job);
    QCOMPARE(s.w.statusText(), a.path("north/JOB.PL2") + ": no longer where the archive index found it");
    QVERIFY(!s.st().model.has_value());
    s.openRow(1 - job);
    QVERIFY2(s.w.statusText().startsWith("GATE"), qPrintable(s.w.statusText()));
    QVERIFY(!s.st().model.has_value());
    QVERIFY(!s.st().found.has_value());

    // The advanced switch's full-text syntax: two phrases, either one.
    s.panel().advancedSwitch()->click();
    s.searchText("\"LOT 9\" OR \"LOT 7\"");
    QCOMPARE(s.rows().size(), 2);
}

void ArchivePanelTest::refusesFilesThatAreNotAnIndex() {
    Archive a;
    const QString foreign = a.dir.filePath("foreign.sqlite");
    sqlExec(foreign, "CREATE TABLE drawings(x); INSERT INTO drawings VALUES (42);");
    const QString text = a.dir.filePath("notes.db");
    writeFile(text, QByteArray(3000, 'x'));
    const QString damaged = a.dir.filePath("damaged.sqlite");
    {
        QFile::copy(a.db, damaged);
        QByteArray bytes = readFile(damaged);
        for (qsizetype i = 1024; i < bytes.size(); ++i) bytes[i] = char(i * 7919 >> 3);   // the first page's header kept
        writeFile(damaged, bytes);
    }
    Shown s;
    QVERIFY(s.w.openArchiveIndexAt(a.db));
    s.searchText("gate");
    const QStringList before = s.rows();
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {foreign, "another program's SQLite database"},
        {text, "not an SQLite database"},
        {damaged, ""},
        {a.dir.filePath("missing.sqlite"), "no such archive index"},
    };
    for (const auto& c : cases) {
        s.chosen = c.file;
        qobject_cast<QPushButton*>(s.w.control("btnOpenIndex"))->click();
        QVERIFY2(s.w.statusText().startsWith(c.file + ": "), qPrintable(s.w.statusText()));
        QVERIFY2(s.w.statusText().contains(QLatin1String(c.says)), qPrintable(s.w.statusText()));
        QCOMPARE(s.panel().indexPath(), a.db);   // the panel as it was
        QCOMPARE(s.rows(), before);
    }
}

void ArchivePanelTest::theIndexOpensAgainAtTheNextStart() {
    Archive a;
    {
        Shown s(a.settings());
        s.chosen = a.db;
        qobject_cast<QPushButton*>(s.w.control("btnOpenIndex"))->click();
        QCOMPARE(s.panel().indexPath(), a.db);
    }
    Shown s(a.settings());
    QCOMPARE(s.panel().indexPath(), a.db);
    QVERIFY(s.panel().isVisible());
    QVERIFY(qobject_cast<QCheckBox*>(s.w.control("chkArchive"))->isChecked());
    QString startedIn;
    s.w.setFileChooser([&](const QString&, const QStringList&) {
        startedIn = s.w.chooserFolder();
        return QStringList();
    });
    s.w.openArchiveIndex();
    QCOMPARE(startedIn, a.dir.path());

    // An index gone since: the status line says so at the start.
    QVERIFY(QFile::remove(a.db));
    Shown again(a.settings());
    QVERIFY(!again.panel().hasIndex());
    QVERIFY2(again.w.statusText().contains("no such archive index"), qPrintable(again.w.statusText()));
}

DL_WIDGET_TEST(ArchivePanelTest)

}  // namespace archive_panel_test

#include "archive_panel_test.moc"
