/*
 * Turns the report and the surveyed points into saved files, printed pages and status-line notes.
 * A save builds a proposed file name from the drawing's base name and the report's subject, and
 * renders the bytes as CSV, aligned text or PNEZD. It then hands them to saveWithNote with a
 * dialog filter and a label for the note. Printing runs the system dialog, then a callback
 * supplied by the caller, and reports through Viewer::setMsg. No state is kept here: each function
 * reads viewer.state at the moment it is called.
 */
#include "viewer/survey_commands.h"

#include <QFileInfo>
#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "export/pnezd.h"
#include "render/style.h"

namespace dl {
namespace {

// The size of the monospace face used on printed pages.
constexpr double kPrintPointSize = 9;

// What the report is about, in file names and on the status line.
QString reportSubject(const ViewerState& s) {
    switch (shownReportKind(s)) {
    case ReportKind::Typed: {
        // A typed traverse is told from a typed inverse by its table, a row per course.
        const std::vector<std::string>& header = s.typed->table.header;
        // Only a first header cell of exactly "course" makes the report a traverse; any other
        // header, including an empty one, makes it an inverse.
        return !header.empty() && header.front() == "course" ? QStringLiteral("traverse") : QStringLiteral("inverse");
    }
    case ReportKind::Curve: return QStringLiteral("curve");
    case ReportKind::Parcel: return QStringLiteral("parcel");
    // Inverse falls through to the return after the switch, and so does any value the cases do not
    // list.
    case ReportKind::Inverse: break;
    }
    return QStringLiteral("inverse");
}

const SaveFilter kPnezdFilter{QStringLiteral("PNEZD points"), {QStringLiteral("csv"), QStringLiteral("txt")}};

}  // namespace

QString reportFileName(const ViewerState& s, ReportFormat f) {
    // For example, base name "LOT7", a curve report and the Text format give "LOT7-curve.txt".
    return QStringLiteral("%1-%2.%3")
        .arg(s.baseName, reportSubject(s), f == ReportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("txt"));
}

void saveReport(Viewer& viewer, const DesktopHost& host, ReportFormat f) {
    const ReportTable t = shownReport(viewer.state);
    const bool csv = f == ReportFormat::Csv;
    // The format is decided once, and the text, the dialog filter and the file suffix all follow
    // that same choice.
    const std::string text = csv ? tableAsCsv(t) : tableAsText(t);
    const SaveFilter filter = csv ? SaveFilter{QStringLiteral("CSV table"), {QStringLiteral("csv")}}
                                  : SaveFilter{QStringLiteral("Text report"), {QStringLiteral("txt")}};
    saveWithNote(viewer, host, reportFileName(viewer.state, f), QByteArray::fromStdString(text), filter,
                 reportSubject(viewer.state) + QStringLiteral(" report"));
}

bool printText(QPrinter& printer, const QString& text, const QString& docName) {
    // An invalid printer is refused before anything is set on it, so the caller reports the report
    // as not printed.
    if (!printer.isValid()) return false;
    printer.setDocName(docName);
    QTextDocument doc;
    // Points, not pixels: the printer's pixels are a fraction of the screen's.
    QFont face;
    face.setFamilies(monoFamilies());
    face.setStyleHint(QFont::Monospace);
    face.setPointSizeF(kPrintPointSize);
    doc.setDefaultFont(face);
    doc.setPlainText(text);
    doc.print(&printer);
    // QTextDocument::print returns nothing, so success is read from the printer's state
    // afterwards. An Error or Aborted state counts as failure.
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

bool printReport(QPrinter& printer, const ReportTable& t, const QString& docName) {
    return printText(printer, QString::fromStdString(tableAsText(t)), docName);
}

void printThroughDialog(QWidget* parent, Viewer& viewer, const QString& what,
                        const std::function<bool(QPrinter&)>& print) {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    // A cancelled dialog returns here, so no callback runs and no message is shown.
    if (dialog.exec() != QDialog::Accepted) return;
    // When printing to a file, the output file name is set and the message names that file instead
    // of a printer.
    const QString to = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    viewer.setMsg(print(printer) ? QStringLiteral("%1: sent to %2").arg(what, to)
                                 : QStringLiteral("%1: not printed \u2014 the printer could not be started").arg(what));
}

QString pointsText(std::size_t n) {
    // Only exactly 1 takes the singular; 0 gives "0 points".
    return n == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(n);
}

QString pnezdFileName(const ViewerState& s) {
    const QString stem = QFileInfo(s.crdPath).completeBaseName();
    // completeBaseName drops only the last suffix, so "site.a.crd" gives "site.a.csv". An empty
    // crdPath gives "points.csv".
    return (stem.isEmpty() ? QStringLiteral("points") : stem) + QStringLiteral(".csv");
}

void exportPnezd(Viewer& viewer, const DesktopHost& host) {
    const std::vector<SurveyPoint>& points = viewer.state.crdList;
    // Without points there is no dialog and no message.
    if (points.empty()) return;
    saveWithNote(viewer, host, pnezdFileName(viewer.state), QByteArray::fromStdString(toPNEZD(points)),
                 kPnezdFilter, pointsText(points.size()) + QStringLiteral(" as PNEZD"));
}

QString adjustedPnezdFileName(const ViewerState& s) { return s.baseName + QStringLiteral("-adjusted.csv"); }

void exportAdjustedPnezd(Viewer& viewer, const DesktopHost& host) {
    // typed is checked before it is dereferenced. A missing typed record or an empty adjusted list
    // exports nothing.
    if (!viewer.state.typed || viewer.state.typed->adjusted.empty()) return;
    const std::vector<SurveyPoint>& points = viewer.state.typed->adjusted;
    saveWithNote(viewer, host, adjustedPnezdFileName(viewer.state), QByteArray::fromStdString(toPNEZD(points)),
                 kPnezdFilter, QStringLiteral("%1 adjusted points as PNEZD").arg(points.size()));
}

}  // namespace dl
