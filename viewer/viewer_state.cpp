/*
 * Derives what the viewer shows from a ViewerState without changing it: the measuring chain paired
 * with the CRD numbers it snapped to, how that chain was finished, which report the panel shows
 * and its table, the statistics lines and the status texts of file intake. shownReport asks
 * shownReportKind which table to build, so both follow one order of precedence: the typed entry,
 * then the clicked curve, then the picked parcel, then the inverse of the chain.
 */
#include "viewer/viewer_state.h"

#include <algorithm>

#include <QStringList>

#include "core/geometry.h"
#include "core/reasons.h"
#include "survey/measure.h"
#include "survey/parcel_report.h"

namespace dl {

const char* const kMsgAtStart = "no drawing loaded";
const char* const kStatsAtStart = "drop files to begin";

std::vector<ChainPoint> measChain(const ViewerState& s) {
    std::vector<ChainPoint> chain;
    // measCrd may be shorter than measPts, and a click without an entry counts as unsnapped. With
    // three clicks and two entries, the third point carries no number, and the chain still has one
    // point per click.
    for (std::size_t i = 0; i < s.measPts.size(); ++i)
        chain.push_back({s.measPts[i], i < s.measCrd.size() ? s.measCrd[i] : std::nullopt});
    return chain;
}

ChainShape chainShape(const ViewerState& s) {
    // An unfinished chain, or one of fewer than three points, is Open even when measCheck or
    // measClosed is set.
    if (!s.measDone || s.measPts.size() < 3) return ChainShape::Open;
    if (s.measCheck) return ChainShape::Check;
    // A chain also counts as a figure when its last click lands within kSamePointFeet of its
    // first, without a close being requested.
    const bool closed = s.measClosed || dist(s.measPts.back(), s.measPts.front()) < kSamePointFeet;
    return closed ? ChainShape::Figure : ChainShape::Open;
}

ReportKind shownReportKind(const ViewerState& s) {
    if (s.typed) return ReportKind::Typed;
    if (s.measCurve) return ReportKind::Curve;
    // The parcel's courses show only while no chain point exists. The first measured click
    // switches the panel to the inverse.
    return s.parcel && s.measPts.empty() ? ReportKind::Parcel : ReportKind::Inverse;
}

ReportTable shownReport(const ViewerState& s) {
    switch (shownReportKind(s)) {
    case ReportKind::Typed: return s.typed->table;
    case ReportKind::Curve: return curveReport(*s.measCurve, CurveReading{s.curveReverse, &s.crdList, s.curveReach});
    case ReportKind::Parcel: return parcelReport(*s.parcel);
    case ReportKind::Inverse: break;
    }
    // Inverse breaks out of the switch and is built here from the chain and its shape.
    return inverseReport(measChain(s), chainShape(s));
}

namespace {

// Sums the counts over every key, so an empty Counters gives 0.
long long total(const Counters& c) {
    long long n = 0;
    for (const auto& [key, count] : c) n += count;
    return n;
}

}  // namespace

QList<StatsLine> statsLines(const Model& m, const QString& name, const std::optional<CrdPoints>& crd) {
    QList<StatsLine> lines;
    lines.append({QString(), name});
    lines.append({QStringLiteral("records: "), QString::number(m.nrec)});
    const auto kinds = kindCounts(m.ents);
    for (const auto& [kind, count] : kinds)
        lines.append({QString::fromLatin1(kind) + QStringLiteral(": "), QString::number(count)});
    // With no entity kinds, a blank line holds the place of the kind rows.
    if (kinds.empty()) lines.append(StatsLine{});
    lines.append({QStringLiteral("non-graphic: %1").arg(total(m.meta)), QString()});
    if (crd) lines.append({QStringLiteral("crd points: "), QString::number(crd->size())});
    // Point-reference skips get a line of their own and are subtracted from the skipped total so
    // they are not counted twice. For example, 10 skips of which 4 are PointRef give "needs CRD
    // pts: 4" and "skipped: 6".
    const long long needsCrd = countSkipped(m, SkipReason::PointRef);
    lines.append({QStringLiteral("needs CRD pts: %1").arg(needsCrd), QString()});
    lines.append({QStringLiteral("skipped: %1").arg(total(m.skip) - needsCrd), QString()});
    return lines;
}

QString statsPlainText(const QList<StatsLine>& lines) {
    QStringList out;
    // Text and value are joined with nothing between them, since each text carries its own ": "
    // where it needs one.
    for (const StatsLine& l : lines) out << l.text + l.value;
    return out.join(QLatin1Char('\n'));
}

QString msgPointsInForce(const ViewerState& s) {
    return s.crdPts ? QStringLiteral(" \u2014 points from %1").arg(s.crdName) : QStringLiteral(" \u2014 no points file");
}

QString msgOpened(const QString& name, std::size_t entities, std::size_t layers) {
    return QStringLiteral("%1: %2 entities on %3 layers")
        .arg(name, QString::number(entities), QString::number(layers));
}

QString msgPl1Only(const QString& stem) {
    return QStringLiteral("%1.PL1 only \u2014 texts, polylines and point lines live in %1.PL2, drop it to add them")
        .arg(stem);
}

QString msgWaitingForPl1(const QString& fileName, const QString& stem) {
    return QStringLiteral("%1 loaded \u2014 drop %2.PL1 to open").arg(fileName, stem);
}

QString msgCrdLoaded(const QString& fileName, std::size_t points, bool pl1Pending) {
    // One arg() call with every value, so that a "%" in a file name is never substituted.
    return QStringLiteral("%1: %2 points loaded \u2014 %3")
        .arg(fileName, QString::number(points),
             pl1Pending ? QStringLiteral("point references resolved") : QStringLiteral("drop PL1/PL2 to draw"));
}

QString msgNoted(const QString& fileName) {
    return QStringLiteral("%1 noted \u2014 points are read from the CRD file directly").arg(fileName);
}

QString msgOpening(const QString& name) { return QStringLiteral("%1: opening\u2026").arg(name); }

QString msgNotOpened(const QString& name, const QString& reason) {
    return QStringLiteral("%1: not opened \u2014 %2").arg(name, reason);
}

QString msgUnreadable(const QString& fileName, const QString& reason) {
    return QStringLiteral("%1: could not be read \u2014 %2").arg(fileName, reason);
}

}  // namespace dl
