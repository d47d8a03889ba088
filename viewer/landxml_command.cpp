/*
 * Writes the open drawing's parcels and surveyed points as LandXML text and saves it through
 * saveWithNote with a summary for the status line. Without a model it does nothing. With no
 * parcels, or a system that refusalAsDrawingCrs refuses, it only sets the status line and offers
 * no save.
 */
#include "viewer/landxml_command.h"

#include <QPointer>

#include "gis/landxml_input.h"
#include "survey/landxml.h"
#include "viewer/survey_commands.h"

namespace dl {
namespace {

QString parcelsText(std::size_t n) {
    return n == 1 ? QStringLiteral("1 parcel") : QStringLiteral("%1 parcels").arg(n);
}

// The system the document states, as the status line names it.
QString systemText(const std::optional<gis::Crs>& crs) {
    return crs ? QString::fromStdString(crs->label()) : QStringLiteral("local coordinates, the unit stated as the foot");
}

}  // namespace

QString landXmlFileName(const ViewerState& s) { return s.baseName + QStringLiteral(".xml"); }

void exportLandXml(Viewer& viewer, const DesktopHost& host, const std::vector<Parcel>& parcels,
                   const std::optional<gis::Crs>& crs) {
    const ViewerState& s = viewer.state;
    if (!s.model) return;
    if (parcels.empty()) {
        viewer.setMsg(QStringLiteral("LandXML not written \u2014 no parcels on the layers chosen in the parcels panel"));
        return;
    }
    // The drawing's unit is the foot: a system in other units would misstate it.
    if (const std::string refusal = crs ? gis::refusalAsDrawingCrs(*crs) : std::string(); !refusal.empty()) {
        viewer.setMsg(QStringLiteral("LandXML not written \u2014 %1").arg(QString::fromStdString(refusal)));
        return;
    }
    std::vector<Parcel> named = parcels;
    // Each parcel is stamped with the drawing's base name on a copy, leaving the caller's parcels
    // as they were.
    for (Parcel& p : named) p.drawing = s.baseName.toStdString();
    const std::string text = landXml(gis::landXmlInput(s.crdList, std::move(named), crs));
    // parcelsText gives "1 parcel" for one and "3 parcels" for three.
    const QString what = QStringLiteral("%1 and %2 as LandXML in %3")
                             .arg(parcelsText(parcels.size()), pointsText(s.crdList.size()), systemText(crs));
    saveWithNote(viewer, host, landXmlFileName(s), QByteArray::fromStdString(text),
                 SaveFilter{QStringLiteral("LandXML"), {QStringLiteral("xml")}}, what);
}

}  // namespace dl
