// The Plot dialog: the choices it understands, what its line says about the layout, the
// files it saves through the desktop host and the printer path, and the choices kept
// from one opening and one run to the next.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/viewer/widget_test_main.h"
#include "viewer/main_window.h"
#include "viewer/plot_dialog.h"
#include "viewer/widgets.h"

using namespace dl;
using namespace dl::test;

namespace plot_dialog_test {

const QString kDash = QStringLiteral(" \u2014 ");
const char* const kActions[] = {"btnPreview", "btnPrint", "btnSavePdf", "btnSavePng", "btnSaveSvg"};

// The window shown at a working size with a drawing open, and its Plot dialog opened
// with the key.
struct Plotting {
    MainWindow w;
    PlotDialog* d = nullptr;

    Plotting(std::optional<DesktopHost> host, const QList<IncomingFile>& files, bool sheet = false) : w(std::move(host)) {
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        qobject_cast<QCheckBox*>(w.control("chkSheet"))->setChecked(sheet);
        w.viewer().loadFiles(files);
        QTRY_VERIFY(!w.viewer().busy());
        QVERIFY(w.viewer().state.model);
        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_P));
        d = w.findChild<PlotDialog*>();
        QVERIFY(d && d->isVisible());
    }
    template <class T> T* c(const char* name) { return d->findChild<T*>(QLatin1String(name)); }
    void choose(const char* combo, const QString& text) {
        auto* box = c<QComboBox>(combo);
        if (box->isEditable()) box->setEditText(text);
        else box->setCurrentIndex(box->findText(text));
        QCOMPARE(box->currentText(), text);
    }
    QStringList enabledActions() {
        QStringList on;
        for (const char* name : kActions)
            if (c<QPushButton>(name)->isEnabled()) on << QLatin1String(name);
        return on;
    }
};


class PlotDialogTest : public QObject {
    Q_OBJECT
private slots:
    void scaleChoices_data();
    void scaleChoices();
    void savesTheSheetAsPdfAndPrints();
    void layoutLineAndButtonsFollowTheChoices();
    void pngIsThePaperAtTheResolution();
    void fileIsAskedForBeforeThePainting();
    void choicesAreKept();
};

void PlotDialogTest::scaleChoices_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");   // -1: not understood
    QTest::addColumn<double>("feet");
    QTest::newRow("fit") << "fit" << int(PlotScale::Fit) << 0.0;
    QTest::newRow("sheet, any case") << " Sheet " << int(PlotScale::Sheet) << 0.0;
    QTest::newRow("number") << "25" << int(PlotScale::Feet) << 25.0;
    QTest::newRow("decimal") << "12.5" << int(PlotScale::Feet) << 12.5;
    QTest::newRow("as listed") << "1\" = 50'" << int(PlotScale::Feet) << 50.0;
    QTest::newRow("spelled") << "1 in = 200 ft" << int(PlotScale::Feet) << 200.0;
    QTest::newRow("feet mark") << "40'" << int(PlotScale::Feet) << 40.0;
    QTest::newRow("zero") << "0" << -1 << 0.0;
    QTest::newRow("negative") << "-20" << -1 << 0.0;
    QTest::newRow("no number") << "1\" = '" << -1 << 0.0;
    QTest::newRow("word") << "large" << -1 << 0.0;
    QTest::newRow("empty") << "" << -1 << 0.0;
}

// What the scale field accepts, and the request the choices make of it.
void PlotDialogTest::scaleChoices() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(double, feet);
    const std::optional<PlotScale> s = scaleOfChoice(text);
    QCOMPARE(s ? int(s->kind) : -1, kind);
    if (s && kind == PlotScale::Feet) QCOMPARE(s->feetPerInch, feet);

    PlotChoices c;
    c.paper = "A3";
    c.orientation = Orientation::Landscape;
    c.scale = text;
    c.tile = true;
    QString error;
    const std::optional<PlotRequest> r = plotRequestOf(c, error);
    QCOMPARE(r.has_value(), s.has_value());
    if (r) {
        QCOMPARE(r->paper, std::string("A3"));
        QCOMPARE(r->orientation, Orientation::Landscape);
        QVERIFY(r->tile && !r->margin);
        QCOMPARE(int(r->scale.kind), kind);
    } else {
        QVERIFY2(error.startsWith(QStringLiteral("scale \"%1\" is not understood").arg(text.trimmed())),
                 qPrintable(error));
    }
}

// The sample's title sheet on ARCH-D at the sheet's own scale: one landscape page, saved
// as PDF through the host's save dialog, and painted on a printer that writes PDF.
void PlotDialogTest::savesTheSheetAsPdfAndPrints() {
    QTemporaryDir dir;
    TestDesk desk;
    Plotting p(desk.host(), sampleFiles(), true);
    QVERIFY(p.d);
    QVERIFY(p.w.viewer().state.model->sheetTf);
    p.choose("cmbPaper", "ARCH-D");
    p.choose("cmbScale", "sheet");
    const QString scale = QString::fromStdString(scaleText(p.w.viewer().state.model->sheetTf->s));
    QCOMPARE(p.d->lineText(), "ARCH-D landscape, " + scale + ", 1 page");
    QCOMPARE(p.enabledActions().size(), 5);
    QCOMPARE(p.d->windowTitle(), "Plot" + kDash + "SITEPLAN");

    QDir().mkpath(DL_SCREENSHOT_DIR);
    for (bool dark : {false, true}) {
        p.w.applyScheme(dark);
        QTest::qWait(20);
        QVERIFY(p.d->grab().save(QStringLiteral(DL_SCREENSHOT_DIR) + (dark ? "/plot-dark.png" : "/plot-light.png")));
    }

    desk.chosen = dir.filePath("SITEPLAN.pdf");
    p.c<QPushButton>("btnSavePdf")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    QCOMPARE(desk.dialogNames, QStringList{"SITEPLAN.pdf"});
    QCOMPARE(desk.dialogFilters.value(0).name, QStringLiteral("PDF document"));
    QCOMPARE(desk.dialogFilters.value(0).extensions, QStringList{"pdf"});
    const QByteArray pdf = readFile(*desk.chosen);
    QVERIFY(pdf.startsWith("%PDF"));
    QTRY_COMPARE(p.w.statusText(), QStringLiteral("%1: 1 page, %2 bytes").arg(*desk.chosen).arg(pdf.size()));
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 1);

    // What Print and Preview paint, on a printer writing a PDF file: the page stands as
    // the paper does, 36 × 24 inches.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    QVERIFY(p.d->printOn(printer));
    QVERIFY(readFile(dir.filePath("printed.pdf")).startsWith("%PDF"));
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    QVERIFY2(std::abs(paper.width() - 36) < 0.01 && std::abs(paper.height() - 24) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(paper.width()).arg(paper.height())));
}

// The line says what the layout makes of the choices, and the buttons follow: errors
// (the sheet scale without the sheet, a scale not understood) disable every action, and
// tiles leave the single-page images out.
void PlotDialogTest::layoutLineAndButtonsFollowTheChoices() {
    TestDesk desk;
    Plotting p(desk.host(), sampleFiles(), true);
    QVERIFY(p.d);
    p.choose("cmbPaper", "ARCH-D");
    p.choose("cmbScale", "sheet");
    QCOMPARE(p.enabledActions().size(), 5);

    qobject_cast<QCheckBox*>(p.w.control("chkSheet"))->setChecked(false);   // under the open dialog
    QCOMPARE(p.d->lineText(), QStringLiteral("scale \"sheet\" needs a placed title sheet (turn the sheet on)"));
    QVERIFY(p.c<QLabel>("plotLine")->property("error").toBool());
    QCOMPARE(p.enabledActions(), QStringList());

    p.choose("cmbScale", "fifty");
    QVERIFY(p.d->lineText().startsWith(QStringLiteral("scale \"fifty\" is not understood")));
    QCOMPARE(p.enabledActions(), QStringList());

    // The current view, panned off the drawing: nothing to put on paper.
    p.choose("cmbScale", "fit");
    p.w.viewer().state.view = {-90000, -90000, 1};
    p.d->refresh();
    QVERIFY2(p.d->lineText().startsWith(QStringLiteral("nothing of the drawing falls on ")), qPrintable(p.d->lineText()));
    QCOMPARE(p.enabledActions(), QStringList());

    // The whole drawing at 1" = 60' on ANSI-A portrait: too large for one sheet.
    p.choose("cmbContent", "whole drawing");
    p.choose("cmbPaper", "ANSI-A");
    p.choose("cmbOrientation", "portrait");
    p.choose("cmbScale", "60");
    const PlotLayout l = p.d->layout();
    QVERIFY2(l.across * l.down > 1, qPrintable(p.d->lineText()));
    QCOMPARE(p.d->lineText(), QString::fromStdString(l.note) + kDash + "1 page shows the middle");
    QVERIFY(!p.c<QLabel>("plotLine")->property("error").toBool());
    QCOMPARE(p.enabledActions().size(), 5);

    p.c<QCheckBox>("chkTile")->setChecked(true);
    QVERIFY2(int(p.d->layout().pages.size()) == l.across * l.down, qPrintable(p.d->lineText()));
    QCOMPARE(p.d->lineText(), QStringLiteral("ANSI-A portrait, 1\" = 60', %1 pages (%2 across, %3 down)")
                                  .arg(l.across * l.down)
                                  .arg(l.across)
                                  .arg(l.down));
    QCOMPARE(p.enabledActions(), (QStringList{"btnPreview", "btnPrint", "btnSavePdf"}));
    QVERIFY(p.c<QPushButton>("btnSavePng")->toolTip().contains(QStringLiteral("PDF")));

    // Tiles left out for having nothing on them are named, the first few of many.
    PlotLayout sparse = l;
    sparse.pages.resize(2);
    sparse.leftOut = {"row 1, column 1"};
    QVERIFY(layoutLine(sparse).endsWith(QStringLiteral("2 pages (%1 across, %2 down); 1 empty sheet left out (row 1, column 1)")
                                            .arg(l.across)
                                            .arg(l.down)));
    sparse.leftOut.assign(9, "row 3, column 4");
    QVERIFY2(layoutLine(sparse).endsWith(QStringLiteral("; 9 empty sheets left out (") +
                                         QStringList(6, QStringLiteral("row 3, column 4")).join(QStringLiteral("; ")) +
                                         QStringLiteral("; \u2026)")),
             qPrintable(layoutLine(sparse)));

    // The plot follows the window's quarter turn: a turned view lies the other way round.
    p.c<QCheckBox>("chkTile")->setChecked(false);
    p.choose("cmbScale", "fit");
    p.choose("cmbOrientation", "auto");
    const bool wide = p.d->layout().pages.at(0).paperW > p.d->layout().pages.at(0).paperH;
    p.w.viewer().rotate();
    QCOMPARE(p.d->layout().pages.at(0).paperW > p.d->layout().pages.at(0).paperH, !wide);
}

// A PNG is the paper at the chosen resolution; one too large to make says so and leaves
// the file saved before as it was.
void PlotDialogTest::pngIsThePaperAtTheResolution() {
    QTemporaryDir dir;
    TestDesk desk;
    Plotting p(desk.host(), {IncomingFile{"JOB.PL1", {}, jobPl1()}, IncomingFile{"JOB.PL2", {}, jobPl2()}});
    QVERIFY(p.d);
    p.choose("cmbPaper", "ANSI-B");
    p.choose("cmbOrientation", "landscape");
    p.choose("cmbScale", "fit");
    p.c<QCheckBox>("chkColor")->setChecked(true);
    p.c<QSpinBox>("spnDpi")->setValue(40);
    desk.chosen = dir.filePath("job.png");
    p.c<QPushButton>("btnSavePng")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    QCOMPARE(desk.dialogNames, QStringList{"JOB.png"});
    QCOMPARE(desk.dialogFilters.value(0).extensions, QStringList{"png"});
    const QByteArray png = readFile(*desk.chosen);
    QImage image;
    QVERIFY(image.loadFromData(png, "PNG"));
    QCOMPARE(image.size(), QSize(17 * 40, 11 * 40));
    QTRY_COMPARE(p.w.statusText(), QStringLiteral("%1: 680 \u00d7 440 pixels at 40 dpi, %2 bytes").arg(*desk.chosen).arg(png.size()));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked > 0);

    p.c<QSpinBox>("spnDpi")->setValue(kPlotDpiMax);
    p.c<QPushButton>("btnSavePng")->click();
    QVERIFY2(p.w.statusText().startsWith("JOB.png: not saved" + kDash + "an image of 40800 \u00d7 26400 pixels"),
             qPrintable(p.w.statusText()));
    QCOMPARE(desk.dialogNames.size(), 1);   // nothing was offered to save
    QCOMPARE(readFile(*desk.chosen), png);

    desk.chosen = dir.filePath("job.svg");
    p.c<QPushButton>("btnSaveSvg")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    QVERIFY(readFile(*desk.chosen).contains("<svg"));
    QTRY_VERIFY(p.w.statusText().startsWith(*desk.chosen + ": 1 page, "));
}

// The choices come back when the dialog opens again, in the same run without a settings
// store and in the next run with one; a store holding values the dialog does not offer
// gives the defaults for those. Without a drawing there is nothing to plot, and a window
// without a host cannot save.
// Save PDF asks for the file first; the pages are then painted off the window's thread,
// with the window's strip and Cancel shown. Cancelled there, nothing is written and a file
// already at the path stays as it was; cancelled in the dialog, nothing is painted; let
// run, the file is a whole PDF.
void PlotDialogTest::fileIsAskedForBeforeThePainting() {
    QTemporaryDir dir;
    TestDesk desk;
    Plotting p(desk.host(), sampleFiles());
    p.choose("cmbPaper", "A4");
    p.choose("cmbScale", "40");
    p.c<QCheckBox>("chkTile")->setChecked(true);
    p.choose("cmbContent", "whole drawing");
    const qsizetype pages = p.d->layout().pages.size();
    QVERIFY2(pages > 1, qPrintable(p.d->lineText()));
    auto* cancel = qobject_cast<QPushButton*>(p.w.control("btnCancelWork"));
    QVERIFY(cancel && cancel->isHidden());

    const QString path = dir.filePath("tiles.pdf");
    writeFile(path, "old");
    desk.chosen = path;
    p.c<QPushButton>("btnSavePdf")->click();
    QCOMPARE(desk.dialogNames, QStringList{"SITEPLAN.pdf"});
    QVERIFY(p.d->rendering());
    QVERIFY(!p.d->isVisible());
    QVERIFY(p.w.progress()->isVisible());
    QVERIFY(cancel->isVisible());
    cancel->click();
    QTRY_VERIFY(!p.d->rendering());
    QCOMPARE(p.w.statusText(), "plot: cancelled" + kDash + "nothing written");
    QVERIFY(p.w.progress()->isHidden());
    QVERIFY(cancel->isHidden());
    QCOMPARE(readFile(path), QByteArray("old"));
    QVERIFY(!desk.commands.contains("save_file"));

    p.w.plot();
    desk.chosen.reset();
    p.c<QPushButton>("btnSavePdf")->click();
    QVERIFY(!p.d->rendering());
    QCOMPARE(p.w.statusText(), "plot: cancelled" + kDash + "nothing written");

    // Let run (one page, to keep the test short), the file is a whole PDF.
    p.choose("cmbScale", "fit");
    p.c<QCheckBox>("chkTile")->setChecked(false);
    QCOMPARE(p.d->layout().pages.size(), std::size_t(1));
    desk.chosen = path;
    p.c<QPushButton>("btnSavePdf")->click();
    QTRY_VERIFY2_WITH_TIMEOUT(p.w.statusText().startsWith(path + ": "), qPrintable(p.w.statusText()), 60000);
    const QByteArray pdf = readFile(path);
    QVERIFY(pdf.startsWith("%PDF") && pdf.trimmed().endsWith("%%EOF"));
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 1);
    QCOMPARE(p.w.statusText(), QStringLiteral("%1: 1 page, %2 bytes").arg(path).arg(pdf.size()));
    QVERIFY(p.w.progress()->isHidden());
}

void PlotDialogTest::choicesAreKept() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("draftlens.ini");
    const auto job = QList<IncomingFile>{IncomingFile{"JOB.PL1", {}, jobPl1()}};
    PlotChoices chosen;
    chosen.paper = "A3";
    chosen.orientation = Orientation::Landscape;
    chosen.scale = "1\" = 30'";
    chosen.wholeDrawing = true;
    chosen.color = true;
    chosen.tile = true;
    chosen.dpi = 300;
    chosen.pens.mm[2] = 0.7;
    {
        MainWindow bare;
        QVERIFY(!bare.control("btnPlot")->isEnabled());
        QVERIFY(bare.control("btnPlot")->toolTip().endsWith(QStringLiteral("(Ctrl+P)")));
        QVERIFY(!bare.plot());
        QVERIFY(!bare.findChild<PlotDialog*>());
    }
    {
        Plotting p(std::nullopt, job);
        QVERIFY(p.d);
        QVERIFY(p.w.control("btnPlot")->isEnabled());
        QCOMPARE(p.d->choices(), PlotChoices());
        QCOMPARE(p.enabledActions(), (QStringList{"btnPreview", "btnPrint"}));   // no host: no saving
        p.d->setChoices(chosen);
        p.c<QPushButton>("btnClose")->click();
        QVERIFY(!p.d->isVisible());
        QCOMPARE(p.w.plot(), p.d);
        QCOMPARE(p.d->choices(), chosen);
    }
    {
        TestDesk desk;
        desk.settings = std::make_shared<QSettings>(ini, QSettings::IniFormat);
        Plotting p(desk.host(), job);
        QVERIFY(p.d);
        p.choose("cmbPaper", "A3");
        p.choose("cmbOrientation", "landscape");
        p.choose("cmbScale", "1\" = 30'");
        p.choose("cmbContent", "whole drawing");
        p.c<QCheckBox>("chkColor")->setChecked(true);
        p.c<QCheckBox>("chkTile")->setChecked(true);
        p.c<QSpinBox>("spnDpi")->setValue(300);
        QCOMPARE(p.c<QDoubleSpinBox>("spnPen3")->value(), PenWidths().mm[2]);   // the default table is shown
        p.c<QDoubleSpinBox>("spnPen3")->setValue(0.7);
        QCOMPARE(p.d->choices(), chosen);
    }
    {
        TestDesk desk;
        desk.settings = std::make_shared<QSettings>(ini, QSettings::IniFormat);
        Plotting p(desk.host(), job);
        QVERIFY(p.d);
        QCOMPARE(p.d->choices(), chosen);

        desk.settings->setValue("plot/paper", "B9");
        desk.settings->setValue("plot/orientation", "sideways");
        desk.settings->setValue("plot/dpi", 99999);
        desk.settings->setValue("plot/pens", "3 0.01");
        const PlotChoices read = Remembered(desk.settings).plotChoices();
        QCOMPARE(read.paper, PlotChoices().paper);
        QCOMPARE(read.orientation, Orientation::Auto);
        QCOMPARE(read.dpi, PlotChoices().dpi);
        QCOMPARE(read.pens, PenWidths());
        QCOMPARE(read.scale, chosen.scale);
    }
}

DL_WIDGET_TEST(PlotDialogTest)

}  // namespace plot_dialog_test

#include "plot_dialog_test.moc"
