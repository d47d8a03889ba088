/*
 * Holds the open drawing's coordinate system, the latitude and longitude readout built from it,
 * and an optional control-point fit, and runs GIS exports on a worker thread. drawingOpened and
 * choose both pass a system to setCrs, which rebuilds lonLat_ and emits crsChanged. The canvas
 * event filter keeps the world point under the pointer, which readout maps through fit_ when
 * control points were taken. exportGis asks the host for a file; its answer reaches startExport,
 * which copies what the writer reads into an ExportJob and starts exporter_. exportFinished then
 * runs back on this object's thread through a queued call, and exporting_ stops a second export
 * from starting before it has run.
 */
#include "viewer/gis_command.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>

#include "export/loss.h"
#include "gis/gis_output.h"
#include "gis/prj.h"
#include "viewer/canvas.h"

namespace dl {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

QString gisOutputOf(const QString& chosen) {
    // The test ignores case and chopped(4) drops the four-character ending, so "C:/maps/site.Shp"
    // gives "C:/maps/site/". Any other ending is returned unchanged.
    if (chosen.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive)) return chosen.chopped(4) + QLatin1Char('/');
    return chosen;
}

GisPlace::GisPlace(Viewer& viewer, Canvas& canvas, Remembered& remembered, QObject* parent)
    : QObject(parent), viewer_(viewer), canvas_(canvas), remembered_(remembered) {
    // The filter sees the canvas's mouse moves first and passes them on, so the canvas still gets
    // them.
    canvas_.installEventFilter(this);
}

// A GIS file being written is finished before the window goes: it is written aside and
// renamed into place, so that stopping it halfway would only leave the aside file.
GisPlace::~GisPlace() {
    if (exporter_.joinable()) exporter_.join();
}

QString GisPlace::pl1Path() const { return viewer_.state.pend.pl1Path; }

void GisPlace::setCrs(std::optional<gis::Crs> c) {
    crs_ = std::move(c);
    // lonLat_ is cleared before make so a previous system's readout never survives. When make
    // yields nothing, err is dropped and readout shows N and E alone.
    lonLat_.reset();
    std::string err;
    if (crs_) lonLat_ = gis::LonLatReadout::make(*crs_, err);
    emit crsChanged();
}

void GisPlace::drawingOpened() {
    // Control points and their fit belong to the drawing before, so they go before the new system
    // is chosen.
    control_.reset();
    fit_.reset();
    std::optional<gis::Crs> c;
    std::string err;
    const QString remembered = remembered_.drawingCrs(pl1Path());
    // A remembered choice wins over a .prj, and the local marker keeps a .prj beside the file from
    // being read. A system that does not parse leaves c empty, which means local coordinates.
    if (remembered == QLatin1String(kLocalCrs)) {
        // local coordinates, chosen for this drawing
    } else if (!remembered.isEmpty()) {
        c = gis::parseCrs(utf8(remembered), err);
    } else if (!pl1Path().isEmpty()) {
        if (const auto prj = gis::prjBeside(utf8(pl1Path()))) c = gis::readPrj(*prj, err);
    }
    setCrs(std::move(c));
}

QString GisPlace::refusal(const gis::Crs& c) const {
    // With control points the drawing is placed by their fit, which the export checks.
    if (!viewer_.state.model || control_) return QString::fromStdString(gis::refusalAsDrawingCrs(c));
    return QString::fromStdString(gis::refusalAsDrawingPlace(c, *viewer_.state.model, viewer_.state.toggles));
}

void GisPlace::choose(const std::optional<gis::Crs>& c, const QString& text) {
    // Choosing none stores the local marker rather than nothing, so the next drawingOpened does
    // not fall back to the .prj.
    remembered_.setDrawingCrs(pl1Path(), c ? text : QString::fromLatin1(kLocalCrs));
    setCrs(c);
    viewer_.setMsg(c ? QStringLiteral("coordinate system: %1").arg(QString::fromStdString(c->label()))
                     : QStringLiteral("coordinate system: local (assumed) coordinates"));
}

std::optional<QString> GisPlace::writePrj(QString& error) const {
    if (!crs_ || pl1Path().isEmpty()) {
        // When both are missing, the missing folder is the reason given.
        error = pl1Path().isEmpty() ? QStringLiteral("the drawing was not opened from a folder")
                                    : QStringLiteral("no coordinate system to write");
        return std::nullopt;
    }
    std::string err;
    const auto path = gis::writePrjBeside(utf8(pl1Path()), *crs_, err);
    if (!path) {
        error = QString::fromStdString(err);
        return std::nullopt;
    }
    return QString::fromStdString(*path);
}

bool GisPlace::eventFilter(QObject* watched, QEvent* e) {
    if (watched == &canvas_ && e->type() == QEvent::MouseMove) {
        const QPointF pos = static_cast<QMouseEvent*>(e)->position();
        // Stored in world coordinates at each move, so readout can be asked at any time without an
        // event.
        pointer_ = worldAt(canvas_.viewport(), {pos.x(), pos.y()});
    }
    return QObject::eventFilter(watched, e);
}

QString GisPlace::readout(const QString& northEast) const {
    if (!lonLat_) return northEast;
    // With a fit, the local point is first mapped into the grid. A point the readout cannot
    // convert yields nothing, and the N and E text is returned alone.
    const auto ll = lonLat_->lonLat(fit_ ? fit_->apply(pointer_) : pointer_);
    if (!ll) return northEast;
    return northEast + QStringLiteral(" \u2014 ") + QString::fromStdString(gis::dmsLatLon(ll->y, ll->x));
}

void GisPlace::takeControlFile(const QString& path) {
    QFile f(path);
    const QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        viewer_.setMsg(QStringLiteral("%1: cannot be read \u2014 %2").arg(name, f.errorString()));
        return;
    }
    const QByteArray text = f.readAll();
    const auto& crd = viewer_.state.crdPts;
    // Lets the file name local points by their number in the surveyed points. Without surveyed
    // points, every lookup is nothing.
    const auto pointOf = [&crd](int number) -> std::optional<Pt> {
        if (!crd) return std::nullopt;
        const auto it = crd->find(number);
        return it == crd->end() ? std::nullopt : std::optional<Pt>(it->second);
    };
    std::string err;
    auto points = gis::parseControlFile(std::string_view(text.constData(), std::size_t(text.size())), pointOf, err);
    std::optional<gis::ControlFit> fit;
    if (points) fit = gis::fitSimilarity(*points, err);
    // A parse or fit failure returns before control_ and fit_ are touched, so control points taken
    // earlier stay in force.
    if (!points || !fit) {
        viewer_.setMsg(QStringLiteral("%1: not used \u2014 %2").arg(name, QString::fromStdString(err)));
        return;
    }
    viewer_.setMsg(QStringLiteral("control points: %1 from %2; the next GIS export is placed by them")
                       .arg(points->size())
                       .arg(name));
    control_ = std::move(points);
    fit_ = fit->tf;
}

// What a GIS export reads, copied when it starts: the window may open another drawing or
// choose another system while the file is being written on the worker thread.
struct GisPlace::ExportJob {
    Model model;
    std::string name;
    std::optional<gis::Crs> crs;
    std::vector<SurveyPoint> points;
    gis::GisOptions options;
    QString out;
    std::string lost;   // what the drawing lost on the way in, said beside the result
};

void GisPlace::exportGis(const DesktopHost& host, std::function<void(const QString&)> written) {
    // Without a model or a save dialog the command does nothing and says nothing.
    if (!viewer_.state.model || !host.saveDialog) return;
    if (exporting_) {
        viewer_.setMsg(QStringLiteral("a GIS export is still being written; wait for it to finish"));
        return;
    }
    const QString proposed = viewer_.state.baseName + QStringLiteral(".gpkg");
    const SaveFilter filter{QStringLiteral("GIS layers (GeoPackage, Shapefile, GeoJSON, KML)"),
                            {QStringLiteral("gpkg"), QStringLiteral("shp"), QStringLiteral("geojson"), QStringLiteral("kml")}};
    // The dialog answers later. The callback checks that this object still exists, and checks
    // again for a model and a running export, since either may have changed while the dialog was
    // open.
    QPointer<GisPlace> self(this);
    host.saveDialog(proposed, filter, [self, written](const std::optional<QString>& chosen) {
        if (!self || !chosen || !self->viewer_.state.model || self->exporting_) return;
        self->startExport(*chosen, written);
    });
}

void GisPlace::startExport(const QString& chosen, std::function<void(const QString&)> written) {
    const ViewerState& s = viewer_.state;
    const QString out = gisOutputOf(chosen);
    auto job = std::make_shared<ExportJob>();
    job->model = *s.model;
    job->name = utf8(s.baseName);
    if (crs_) job->crs = gis::detachedCopy(*crs_);
    job->points = s.crdList;
    job->options.toggles = s.toggles;
    job->options.control = control_;
    job->options.accuracyMetres = remembered_.gisAccuracy();
    job->out = out;
    job->lost = recordsLost(*s.model);
    // Set before the thread starts, so a dialog answer arriving now is turned away.
    exporting_ = true;
    viewer_.setMsg(QStringLiteral("writing %1\u2026").arg(QFileInfo(chosen).fileName()));
    // Assigning to a std::thread that is still joinable calls std::terminate, so the previous
    // writer is joined first.
    if (exporter_.joinable()) exporter_.join();
    exporter_ = std::thread([this, job, written = std::move(written)] {
        const gis::GisDrawing drawing{job->name, &job->model, job->crs, job->points};
        auto r = std::make_shared<gis::GisResult>(gis::writeGisOutput(utf8(job->out), {drawing}, job->options));
        // The queued call on this object runs exportFinished on its own thread. Meanwhile the
        // destructor's join keeps the object alive until the worker returns.
        QMetaObject::invokeMethod(
            this, [this, r, out = job->out, lost = job->lost, written] { exportFinished(*r, out, lost, written); },
            Qt::QueuedConnection);
    });
}

void GisPlace::exportFinished(const gis::GisResult& r, const QString& out, const std::string& lost,
                              const std::function<void(const QString&)>& written) {
    // Cleared first, so a refused export also frees the way for the next one.
    exporting_ = false;
    if (r.status == gis::GisResult::Status::Refused) {
        viewer_.setMsg(msgNotSaved(out, QString::fromStdString(r.message)));
        return;
    }
    QString line = QString::fromStdString(r.message);
    // Only the first issue is shown. Issues take the place of the note about what the drawing
    // lost.
    if (!r.issues.empty()) line += QStringLiteral(" \u2014 ") + QString::fromStdString(r.issues.front());
    // Written whole from a drawing that is not: said, as the DXF export says it.
    else if (!lost.empty()) line += QStringLiteral(", but incomplete: ") + QString::fromStdString(lost);
    viewer_.setMsg(line);
    // Reached only when the export was not refused.
    if (written) written(out);
}

}  // namespace dl
