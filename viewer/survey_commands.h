// The commands of the survey panels that leave the window: the report saved as CSV or as
// aligned text, the report printed, and the surveyed points saved as a PNEZD file. Saves go
// through the desktop host's save dialog and say on the status line what became of them.
#pragma once

#include <functional>

#include <QString>

#include "viewer/host_link.h"
#include "survey/survey.h"
#include "viewer/viewer.h"

class QPrinter;
class QWidget;

namespace dl {

enum class ReportFormat { Csv, Text };

// The file name the save dialog proposes: "{drawing}-inverse.csv", "{drawing}-curve.txt",
// "{drawing}-parcel.csv", "{drawing}-traverse.csv" for a typed record traverse.
QString reportFileName(const ViewerState& s, ReportFormat f);

// Saves the report the panel shows (shownReport) in the format; "{path}: inverse report,
// {n} bytes" after the save.
void saveReport(Viewer& viewer, const DesktopHost& host, ReportFormat f);

// Text in a fixed-width face on the printer's pages; false when the printer could not be
// started. The report goes as its aligned text.
bool printText(QPrinter& printer, const QString& text, const QString& docName);
bool printReport(QPrinter& printer, const ReportTable& t, const QString& docName);

// The system's print dialog, then `print` on the printer chosen; the status line says
// "{what}: sent to {printer or file}", or that it was not printed. A cancelled dialog
// prints nothing and says nothing.
void printThroughDialog(QWidget* parent, Viewer& viewer, const QString& what,
                        const std::function<bool(QPrinter&)>& print);

// "1 point", "23 points".
QString pointsText(std::size_t n);

// "{CRD stem}.csv" after the CRD file the points came from, "points.csv" when its name is
// not known.
QString pnezdFileName(const ViewerState& s);

// Saves the points in force as a PNEZD file (toPNEZD); nothing without points.
void exportPnezd(Viewer& viewer, const DesktopHost& host);

// "{drawing}-adjusted.csv": the adjusted points of a typed traverse.
QString adjustedPnezdFileName(const ViewerState& s);

// Saves the adjusted points of the typed traverse the report shows as a PNEZD file;
// nothing when it shows none. "{path}: {n} adjusted points as PNEZD" after the save.
void exportAdjustedPnezd(Viewer& viewer, const DesktopHost& host);

}  // namespace dl
