// The viewer state: what the window knows about the open drawing and the files handed
// over so far, and the texts it shows about them. Plain data plus free functions that
// compute from it; the controller that changes it over time is viewer/viewer.h.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/model.h"
#include "core/pool.h"
#include "render/scene.h"
#include "survey/parcels.h"
#include "survey/survey.h"
#include "render/view.h"

namespace dl {

// The files of one drawing collected so far: both byte strings belong to `name`.
struct PendingPair {
    std::optional<QByteArray> pl1, pl2;
    std::optional<QString> name;
    QString pl1Path, pl2Path;   // where the bytes came from; empty when handed over in memory
};

// The report of an entry typed in the report panel (cogoReport over the points in
// force): the inverse of points named by number, or a record traverse with its closure.
struct TypedReport {
    QString text;                        // the entry as typed
    bool adjust = false;                 // adjusted by the compass rule
    ReportTable table;
    std::vector<SurveyPoint> adjusted;   // the adjusted traverse's points, for PNEZD
};

// The scene the stage paints, and what the window adds to it: the view, the files handed
// over, the points, the measuring chain and the find bar's box.
struct ViewerState : Scene {
    QString baseName = QStringLiteral("drawing");
    ViewTf view;
    PendingPair pend;
    std::optional<CrdPoints> crdPts;             // replaced by every CRD file; cleared only for a recorded set without one
    std::vector<SurveyPoint> crdList;            // the records behind crdPts, in file order
    QString crdPath;                             // the file crdPts came from, when known
    QString crdName;                             // that file's name, also when handed over without a path
    bool showPoints = false;                     // the surveyed points drawn on the stage, and snapped to
    int rotQ = 0;
    bool measOn = false, measDone = false;
    std::vector<Pt> measPts;                     // world points in click order
    std::vector<std::optional<int>> measCrd;     // for each of measPts: the CRD point it snapped to
    bool measClosed = false;                     // finished by closing the figure on request
    bool measCheck = false;                      // finished as a closure check: the last point stands for the first
    std::optional<Arc> measCurve;                // the arc last clicked, reported until the next point
    std::optional<Pt> curveClick;                // where the click that picked measCurve landed
    std::size_t curveStep = 0;                   // which of the arcs under that click measCurve is, nearest first
    double curveReach = kSamePointFeet;          // the snap reach at that click, within which a point of
                                                 // the curve takes the number of a CRD point
    bool curveReverse = false;                   // the curve read from its other end
    std::optional<TypedReport> typed;            // shown until the measuring tool reports again or other
                                                 // points are read
    std::optional<std::array<Pt, 4>> found;      // the box round the text the find bar shows
    std::optional<Parcel> parcel;                // picked in the parcels panel: outlined, and its courses reported
    std::optional<std::vector<Pt>> snap;         // snap candidates of `model`, built at its first snap
};

// The measuring chain with the CRD point number of each click that snapped to one.
std::vector<ChainPoint> measChain(const ViewerState& s);
// How the chain was finished (from three points on): a closure check; a figure closed on
// request or finished back on its first point; otherwise open.
ChainShape chainShape(const ViewerState& s);
// Whether the finished chain is closed in either way, so that it cannot be closed again.
inline bool chainClosed(const ViewerState& s) { return chainShape(s) != ChainShape::Open; }
// What the report panel shows: the typed entry's report; else the curve last clicked (with
// the CRD numbers of its start, end and centre); else the courses of the parcel picked,
// while no chain is being measured; else the inverse of the chain.
enum class ReportKind { Inverse, Curve, Parcel, Typed };
ReportKind shownReportKind(const ViewerState& s);
ReportTable shownReport(const ViewerState& s);

// The statistics box: one entry per line; `value` is drawn highlighted after `text`.
struct StatsLine {
    QString text;
    QString value;
    bool operator==(const StatsLine&) const = default;
};
QList<StatsLine> statsLines(const Model& m, const QString& name, const std::optional<CrdPoints>& crd);
QString statsPlainText(const QList<StatsLine>& lines);   // lines joined by line feeds

// The status messages of file intake.
QString msgOpened(const QString& name, std::size_t entities, std::size_t layers);
QString msgOpening(const QString& name);   // while a large drawing builds
QString msgPl1Only(const QString& stem);
QString msgWaitingForPl1(const QString& fileName, const QString& stem);
QString msgCrdLoaded(const QString& fileName, std::size_t points, bool pl1Pending);
QString msgNoted(const QString& fileName);
QString msgNotOpened(const QString& name, const QString& reason);
// What the opened message of a recorded set adds: " — points from {crdName}", or
// " — no points file".
QString msgPointsInForce(const ViewerState& s);
QString msgUnreadable(const QString& fileName, const QString& reason);

extern const char* const kMsgAtStart;     // "no drawing loaded"
extern const char* const kStatsAtStart;   // "drop files to begin"

}  // namespace dl
