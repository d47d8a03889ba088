#include "viewer/viewer.h"

#include <cmath>
#include <exception>
#include <span>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "core/drawing_files.h"
#include "core/geometry.h"
#include "survey/cogo.h"
#include "survey/measure.h"
#include "viewer/qt_bytes.h"
#include "survey/survey.h"

namespace dl {
namespace {

QString extensionOf(const QString& name) { return QString::fromStdString(fileExtension(name.toStdString())); }

// Point index files of the drafting system: acknowledged, never read.
bool isNotedOnly(const QString& name) {
    const QString ext = extensionOf(name);
    return ext == QLatin1String("IDX") || ext == QLatin1String("CGI");
}

// The name without its last "." and what follows; letter case is kept.
QString stemOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The drawing's model, or why it cannot be had: the one file the reader cannot frame at
// all (or memory running out).
std::optional<Model> buildOrSay(const QByteArray& pl1, const QByteArray& pl2, const CrdPoints* crd,
                                const BuildWork& work, QString& error) {
    try {
        return buildModel(asBytes(pl1), asBytes(pl2), crd, work);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

}  // namespace

QList<IncomingFile> filesAt(const QStringList& paths) {
    QList<IncomingFile> files;
    for (const QString& path : paths) files.append(IncomingFile{QFileInfo(path).fileName(), path, std::nullopt});
    return files;
}

std::optional<QByteArray> readIncoming(const IncomingFile& f, QString& error) {
    if (f.data) return *f.data;
    QFile file(f.path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

Viewer::Viewer(QObject* parent) : QObject(parent) { stats_.append({QString::fromLatin1(kStatsAtStart), QString()}); }

void Viewer::setMsg(const QString& text) {
    msg_ = text;
    emit messageChanged(msg_);
}

// IDX and CGI files are only acknowledged, so their note is shown as soon as they are
// handed over: a note that waited behind the reads of the files before it would replace
// the message of the drawing those files open.
void Viewer::loadFiles(const QList<IncomingFile>& files) {
    if (files.isEmpty() || !files.front().beginsRecordedSet) notePoints_ = false;
    for (const IncomingFile& f : files) {
        if (isNotedOnly(f.name)) setMsg(msgNoted(f.name));
        else queue_.append(f);
    }
    if (!reading_) takeNextFile();
}

void Viewer::openRecorded(const QString& pl1, const QString& pl2, const QString& crd) {
    QStringList paths;
    for (const QString& p : {crd, pl1, pl2})   // CRD first: the first build resolves point references
        if (!p.isEmpty()) paths << p;
    QList<IncomingFile> files = filesAt(paths);
    if (files.isEmpty()) return;
    files.front().beginsRecordedSet = true;
    loadFiles(files);
}

// A recorded set starts afresh: nothing pending from files taken before, and no points
// but the set's own CRD file, read next when it has one.
void Viewer::beginRecordedSet() {
    state.pend = PendingPair{};
    const bool hadPoints = state.crdPts.has_value();
    state.crdPts.reset();
    state.crdList.clear();
    state.crdPath.clear();
    state.crdName.clear();
    forgetTypedReport();
    notePoints_ = true;
    if (hadPoints) {
        emit pointsChanged();
        if (state.showPoints) draw();
    }
}

// Takes files from the queue until one has to be read; files that are only
// acknowledged or skipped are dealt with at once.
void Viewer::takeNextFile() {
    while (!queue_.isEmpty()) {
        const IncomingFile f = queue_.takeFirst();
        if (f.beginsRecordedSet) beginRecordedSet();
        const QString ext = extensionOf(f.name);
        if (ext == QLatin1String("CRD")) {
            readLater(f, &Viewer::crdRead);
            return;
        }
        if (ext != QLatin1String("PL1") && ext != QLatin1String("PL2")) continue;
        const QString stem = stemOf(f.name);
        if (state.pend.name && *state.pend.name != stem) state.pend = PendingPair{};
        state.pend.name = stem;
        readLater(f, &Viewer::drawingFileRead);
        return;
    }
    emit intakeIdle();
}

void Viewer::readLater(const IncomingFile& f, void (Viewer::*handle)(const IncomingFile&, const QByteArray&)) {
    reading_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, f, handle] {
            QString error;
            const std::optional<QByteArray> bytes = readIncoming(f, error);
            reading_ = false;
            if (bytes) (this->*handle)(f, *bytes);
            else setMsg(msgUnreadable(f.name, error));
            // A drawing building on the worker thread takes the next file when it is done.
            if (!building_) takeNextFile();
        },
        Qt::QueuedConnection);
}

void Viewer::crdRead(const IncomingFile& f, const QByteArray& bytes) {
    // The records once, for the point list; the map that resolves point references is
    // made of the same records.
    state.crdList = readSurveyPoints(asBytes(bytes));
    state.crdPts = pointMap(state.crdList);
    state.crdPath = f.path;
    state.crdName = f.name;
    forgetTypedReport();
    emit pointsChanged();
    if (state.showPoints) draw();
    const QString loaded = msgCrdLoaded(f.name, state.crdPts->size(), state.pend.pl1.has_value());
    if (!state.pend.pl1) {
        setMsg(loaded);
        return;
    }
    openThen(*state.pend.name, *state.pend.pl1, state.pend.pl2.value_or(QByteArray()), [this, loaded] { setMsg(loaded); });
}

void Viewer::drawingFileRead(const IncomingFile& f, const QByteArray& bytes) {
    const bool isPl1 = extensionOf(f.name) == QLatin1String("PL1");
    (isPl1 ? state.pend.pl1 : state.pend.pl2) = bytes;
    (isPl1 ? state.pend.pl1Path : state.pend.pl2Path) = f.path;
    const QString stem = *state.pend.name;
    if (!state.pend.pl1) {
        setMsg(msgWaitingForPl1(f.name, stem));
        return;
    }
    const bool pl1Only = !state.pend.pl2;
    openThen(stem, *state.pend.pl1, state.pend.pl2.value_or(QByteArray()), [this, stem, pl1Only] {
        if (pl1Only) setMsg(msgPl1Only(stem));
        if (notePoints_) setMsg(message() + msgPointsInForce(state));
    });
}

Viewer::~Viewer() {
    if (builder_.joinable()) builder_.join();
}

void Viewer::openThen(const QString& name, const QByteArray& pl1, const QByteArray& pl2, std::function<void()> then) {
    if (pl1.size() >= backgroundBuildBytes) {
        buildInBackground(name, pl1, pl2, std::move(then));
        return;
    }
    if (openModel(name, pl1, pl2)) then();
}

// The build runs on a thread of its own with copies of what it reads (the byte arrays
// are shared, not copied; the points are copied, since the window may read another CRD
// file later). Its progress and its model come back as queued calls on this thread;
// a viewer being destroyed waits for the build first, so none arrives after it is gone.
void Viewer::buildInBackground(const QString& name, const QByteArray& pl1, const QByteArray& pl2,
                               std::function<void()> then) {
    if (builder_.joinable()) builder_.join();
    building_ = true;
    setMsg(msgOpening(name));
    emit buildProgress(0);
    const std::optional<CrdPoints> points = state.crdPts;
    builder_ = std::thread([this, name, pl1, pl2, points, then = std::move(then)] {
        BuildWork work;
        // The end (100) is told once, with the model or the failure, below.
        work.progress = [this](int percent) {
            if (percent < 100)
                QMetaObject::invokeMethod(this, [this, percent] { emit buildProgress(percent); }, Qt::QueuedConnection);
        };
        QString error;
        std::optional<Model> built = buildOrSay(pl1, pl2, points ? &*points : nullptr, work, error);
        QMetaObject::invokeMethod(
            this,
            [this, name, built = std::move(built), error, then]() mutable {
                building_ = false;
                emit buildProgress(100);
                if (built) {
                    showModel(name, std::move(*built));
                    then();
                } else {
                    setMsg(msgNotOpened(name, error));
                }
                takeNextFile();
            },
            Qt::QueuedConnection);
    });
}

bool Viewer::openModel(const QString& name, const QByteArray& pl1, const QByteArray& pl2) {
    QString error;
    std::optional<Model> built = buildOrSay(pl1, pl2, state.crdPts ? &*state.crdPts : nullptr, BuildWork{}, error);
    if (!built) {
        setMsg(msgNotOpened(name, error));   // what is on screen stays
        return false;
    }
    showModel(name, std::move(*built));
    return true;
}

void Viewer::showModel(const QString& name, Model built) {
    state.model = std::move(built);
    state.snap.reset();   // the snap candidates belong to the model they came from
    state.found.reset();
    state.baseName = name;
    showParcel(std::nullopt);
    regroup(state);
    emit assembledChanged();
    state.layerVis.clear();
    for (const LayerGroup& g : state.byLayer) state.layerVis[g.layer] = true;
    emit layersRebuilt();
    emit fitRequested();
    emit repaintRequested();
    emit drawingOpened();
    stats_ = statsLines(*state.model, name, state.crdPts);
    emit statsChanged();
    setMsg(msgOpened(name, state.model->ents.size(), state.byLayer.size()));
}

void Viewer::reassemble() {
    if (!state.model) return;
    showParcel(std::nullopt);
    regroup(state);
    emit assembledChanged();
    emit repaintRequested();
}

void Viewer::setStitch(bool on) {
    state.toggles.stitchOn = on;
    reassemble();
}

void Viewer::setSheet(bool on) {
    state.toggles.sheetOn = on;
    reassemble();
}

void Viewer::setView(const ViewTf& view) {
    state.view = view;
    draw();
}

void Viewer::setFound(const std::optional<std::array<Pt, 4>>& box) {
    if (!box && !state.found) return;
    state.found = box;
    draw();
}

void Viewer::setLayerShown(int layer, bool on) {
    state.layerVis[layer] = on;
    draw();
}

void Viewer::showAllLayers(bool on) {
    for (auto& [layer, shown] : state.layerVis) shown = on;
    draw();
}

void Viewer::rotate() {
    state.rotQ = (state.rotQ + 1) % 4;
    emit rotationChanged(state.rotQ);
    draw();
}

void Viewer::toggleMeasure() {
    state.measOn = !state.measOn;
    if (state.measOn) {
        setMsg(QString::fromUtf8(kMeasPrompt));
    } else {
        clearChain();
        setMsg(state.model ? QStringLiteral("%1 ready").arg(state.baseName) : QString());
    }
    emit measuringChanged(state.measOn);
    emit reportChanged();
    draw();
}

void Viewer::measClick(Pt world) {
    if (!state.measOn || !state.model) return;
    state.typed.reset();
    if (!state.snap) state.snap = snapCandidates(*state.model);
    std::vector<Pt> points;
    if (state.showPoints)
        for (const SurveyPoint& p : state.crdList) points.push_back(p.p);
    // The first point of the chain being measured, so that a figure can be finished on it.
    const bool fresh = state.measDone || state.measPts.empty();
    const std::span<const Pt> first = fresh ? std::span<const Pt>() : std::span<const Pt>(state.measPts.data(), 1);
    const double k = state.view.k;
    const std::optional<Pt> target = snapTarget({*state.snap, points, first}, world, k);
    if (!target && pickCurve(world)) return;
    if (state.measDone) clearChain();   // a click after finishing starts a new chain
    state.measCurve.reset();
    state.curveClick.reset();
    const Pt at = target.value_or(world);
    // The first point's own number goes with it when the figure is finished on it.
    std::optional<int> number;
    if (target && !fresh && *target == state.measPts.front()) number = measChain(state).front().crd;
    else if (target && state.showPoints) number = crdNumberAt(state.crdList, at);
    state.measCrd.resize(state.measPts.size());
    state.measPts.push_back(at);
    state.measCrd.push_back(number);
    measReport();
    emit reportChanged();
    draw();
}

// The curves of the shown layers under the click, nearest first; a click where the last
// curve was picked (within the slop of a click) steps on to the next one under it, and
// after the last back to the nearest.
bool Viewer::pickCurve(Pt world) {
    const double k = state.view.k;
    const std::vector<Arc> arcs = arcsNear(shownEntities(state), world, kSnapPixels / k);
    if (arcs.empty()) return false;
    const bool again = state.measCurve && state.curveClick && dist(*state.curveClick, world) * k < kClickSlopPixels;
    state.curveStep = again ? (state.curveStep + 1) % arcs.size() : 0;
    state.curveClick = world;
    state.curveReach = kSnapPixels / k;
    state.measCurve = arcs[state.curveStep];
    emit reportChanged();
    return true;
}

void Viewer::measFinish() {
    std::vector<Pt>& pts = state.measPts;
    if (!state.measOn || pts.size() < 2) return;
    // The second click of the double-click added the last point once more.
    const Pt a = pts[pts.size() - 2], b = pts.back();
    if (dist(a, b) < kSamePointFeet) pts.pop_back();
    state.measCrd.resize(pts.size());
    state.measDone = true;
    state.typed.reset();
    measReport();
    emit reportChanged();
    draw();
}

void Viewer::measEscape() {
    if (!state.measOn) return;
    clearChain();
    state.typed.reset();
    setMsg(QString::fromUtf8(kMeasCleared));
    emit reportChanged();
    draw();
}

void Viewer::closeFigure() { finishClosed(false); }

void Viewer::checkClosure() { finishClosed(true); }

void Viewer::finishClosed(bool check) {
    if (!state.measOn || state.measPts.size() < 3 || chainClosed(state)) return;
    state.measDone = true;
    state.measClosed = !check;
    state.measCheck = check;
    state.typed.reset();
    state.measCurve.reset();
    state.curveClick.reset();
    measReport();
    emit reportChanged();
    draw();
}

void Viewer::clearChain() {
    state.measPts.clear();
    state.measCrd.clear();
    state.measDone = false;
    state.measClosed = false;
    state.measCheck = false;
    state.measCurve.reset();
    state.curveClick.reset();
}

void Viewer::measReport() { setMsg(QString::fromStdString(dl::measReport(state.measPts))); }

void Viewer::setCurveReverse(bool on) {
    if (state.curveReverse == on) return;
    state.curveReverse = on;
    if (state.measCurve) emit reportChanged();
}

QString Viewer::enterCogo(const QString& text, bool adjust) {
    CogoResult r = cogoReport(text.toStdString(), state.crdList, adjust);
    if (!r.table) {
        const QString error = QString::fromStdString(r.error);
        setMsg(error);
        return error;
    }
    state.typed = TypedReport{text, adjust, std::move(*r.table), std::move(r.points)};
    setMsg(QString::fromStdString(state.typed->table.title));
    emit reportChanged();
    return {};
}

// A typed report names points by their CRD numbers, so it does not outlive the points.
void Viewer::forgetTypedReport() {
    if (!state.typed) return;
    state.typed.reset();
    emit reportChanged();
}

void Viewer::setShowPoints(bool on) {
    if (state.showPoints == on) return;
    state.showPoints = on;
    draw();
}

void Viewer::showParcel(std::optional<Parcel> p) {
    if (!p && !state.parcel) return;
    state.parcel = std::move(p);
    if (state.parcel) {   // the picked parcel's courses take the report
        clearChain();
        state.typed.reset();
    }
    emit reportChanged();
    draw();
}

}  // namespace dl
