// The window's place on the earth: the open drawing's coordinate system (chosen in the
// "Coordinate system…" dialog and remembered per drawing, else its NAME.prj, else none),
// latitude and longitude beside N and E in the coordinate readout, the control points
// of a drawing in local coordinates, and "Export GIS…", which writes through the same
// code as the command line's --gis.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>

#include "gis/control.h"
#include "gis/crs.h"
#include "gis/gis_output.h"
#include "gis/lonlat.h"
#include "viewer/host_link.h"
#include "viewer/remembered.h"
#include "viewer/viewer.h"

namespace dl {

class Canvas;

class GisPlace : public QObject {
    Q_OBJECT
public:
    GisPlace(Viewer& viewer, Canvas& canvas, Remembered& remembered, QObject* parent = nullptr);
    ~GisPlace() override;

    // After every opening: the system remembered for the drawing's PL1 file, else the
    // NAME.prj beside it, else none; the control points of the drawing before are dropped.
    void drawingOpened();

    // The open drawing's system, none for local (assumed) coordinates.
    const std::optional<gis::Crs>& crs() const { return crs_; }
    // Why the open drawing cannot be in the system (its unit, or its place outside the
    // system's area of use: the command line's own refusals), or empty.
    QString refusal(const gis::Crs& c) const;
    // Takes the system (none: local coordinates) for the open drawing and remembers it
    // by the drawing's PL1 path; the readout follows. `text` is what PROJ reads back.
    void choose(const std::optional<gis::Crs>& c, const QString& text);
    // Writes the system as NAME.prj beside the drawing's PL1 file: the path written, or
    // the reason in `error`.
    std::optional<QString> writePrj(QString& error) const;
    QString pl1Path() const;

    // The readout of the canvas with latitude and longitude added when there is a system:
    // "N 546100.50  E 708150.25 — 31°30'05.15"N 81°59'59.52"W".
    QString readout(const QString& northEast) const;

    // Reads a control-point file (LOCAL,GRID_N,GRID_E or LOCAL_N,LOCAL_E,GRID_N,GRID_E):
    // the status line says how many points, or why not.
    void takeControlFile(const QString& path);
    bool hasControl() const { return control_.has_value(); }

    // "Export GIS…": asks for the file (GeoPackage, Shapefile, GeoJSON or KML by its
    // ending), then writes it aside on a worker thread, reads it back and renames it into
    // place while the window stays usable; the status line says what was written and
    // whether it was verified, or why nothing was. `written` gets the path of a written
    // output. One export at a time.
    void exportGis(const DesktopHost& host, std::function<void(const QString&)> written = {});
    bool exporting() const { return exporting_; }

signals:
    void crsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct ExportJob;
    void setCrs(std::optional<gis::Crs> c);
    void startExport(const QString& chosen, std::function<void(const QString&)> written);
    void exportFinished(const gis::GisResult& r, const QString& out, const std::string& lost,
                        const std::function<void(const QString&)>& written);

    Viewer& viewer_;
    Canvas& canvas_;
    Remembered& remembered_;
    std::optional<gis::Crs> crs_;
    std::unique_ptr<gis::LonLatReadout> lonLat_;   // made once per system
    std::optional<std::vector<gis::ControlPoint>> control_;
    std::optional<gis::Similarity> fit_;
    Pt pointer_{0, 0};   // the world point under the pointer
    bool exporting_ = false;
    std::thread exporter_;   // the last GIS export's writer
};

// The output path of a chosen file name: a NAME.shp choice is the folder NAME/ of
// Shapefiles, one a layer.
QString gisOutputOf(const QString& chosen);

}  // namespace dl
