// The controller of the main window: takes in the files handed over (dropped, opened,
// or named on the command line), pairs each drawing's PL1 and PL2 by stem, keeps the
// points of the last CRD file, opens drawings and regroups them when a toggle changes.
//
// The window's panels, the view and the painter read `state` directly and follow the
// signals; nothing here knows about widgets, so the whole intake can be driven in tests.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "viewer/viewer_state.h"

namespace dl {

// One file handed to the viewer: its name without directories and where its bytes
// come from, either already in memory (command-line files) or a path to read.
struct IncomingFile {
    QString name;
    QString path;
    std::optional<QByteArray> data;
    // Set on the first file of a recorded set (Viewer::openRecorded): before it is taken,
    // the pending pair is emptied and the points in force are set aside.
    bool beginsRecordedSet = false;
};

// Files on disk, in the given order, to be read when their turn comes.
QList<IncomingFile> filesAt(const QStringList& paths);

class Viewer : public QObject {
    Q_OBJECT
public:
    explicit Viewer(QObject* parent = nullptr);

    ViewerState state;

    // Queues the files, in order, behind any still being taken in. Each file is read as
    // a later event on this thread, and the next file is taken only once the read before
    // it has been handled: the pending pair then always holds files of its own stem, and
    // every file of a multi-drawing drop is seen in the order it was handed over.
    void loadFiles(const QList<IncomingFile>& files);

    // Opens one drawing with exactly the files recorded for it by the recent list or an
    // archive index: its PL1, its PL2 and the CRD file of its own folder (paths; empty for
    // none). The points in force before are set aside first, so that a drawing recorded
    // without a CRD file is built without points, never with another job's; the opened
    // message then says which points are in force (msgPointsInForce). Queued like
    // loadFiles, behind any files still being taken in.
    void openRecorded(const QString& pl1, const QString& pl2, const QString& crd);

    // Builds and shows a drawing from the two byte strings (the PL2 ones may be empty).
    // False when the PL1 file cannot be read at all; then nothing on screen changes.
    bool openModel(const QString& name, const QByteArray& pl1, const QByteArray& pl2);

    // Drawings whose PL1 file is at least this large are built on a worker thread when
    // they come in through loadFiles, so that the window goes on answering while they
    // build (a 10 MB drawing takes a good part of a second on a slow machine); the intake
    // waits for the build before it takes the next file. Smaller ones build at once.
    qsizetype backgroundBuildBytes = 1 << 20;
    bool building() const { return building_; }

    // After a toggle: regroups the open drawing by layer and repaints; no refit.
    void reassemble();
    void setStitch(bool on);
    void setSheet(bool on);

    // Requests a repaint of the drawing.
    void draw() { emit repaintRequested(); }

    // What the widgets change, each followed by a repaint: the view on the stage (zoom,
    // pan, fit), the box of the text the find bar shows, and which layers are shown.
    void setView(const ViewTf& view);
    void setFound(const std::optional<std::array<Pt, 4>>& box);
    void setLayerShown(int layer, bool on);
    void showAllLayers(bool on);

    // The quarter turn of the view (the rotate button): one more turn counter-clockwise.
    void rotate();

    // The measuring tool. The mode button switches it on and off; while it is on, a
    // click adds a point (snapped to the drawing), a double-click finishes the chain and
    // Escape clears it. Clicks and the finish need a drawing; the caller tells clicks
    // from drags.
    //
    // A click snaps to the nearest line end or vertex, then (while the points are shown)
    // surveyed point, then the chain's own first point, within kSnapPixels; it carries
    // the number of the surveyed point it landed on. A click that snaps to nothing but
    // lies that close to an arc of a shown layer reports the curve and adds no point, so
    // that the chain being measured stays as it is; the next point added reports the
    // chain again. Of several curves under the click the nearest is reported; another
    // click at the same place reports the next one under it.
    void toggleMeasure();
    void measClick(Pt world);
    void measFinish();
    void measEscape();
    // Finishes the chain as a closed figure (three points or more): the report adds the
    // closing side back to the first point as a course, the perimeter and the area.
    void closeFigure();
    // Finishes the chain as a closure check (three points or more): its last point stands
    // for the first, and the report gives the misclosure from it back to the first with
    // the precision, the perimeter and the area.
    void checkClosure();
    void measReport();   // the status message from the chain
    void clearChain();   // no points, not finished, no curve

    // The curve report read from the curve's other end (the report panel's reverse switch).
    void setCurveReverse(bool on);

    // The report panel's entry line: the entry's report (cogoReport over the points in
    // force, adjusted by the compass rule when asked) is shown until the measuring tool
    // reports again or other points are read. An entry that cannot be used leaves the
    // report as it was; its message goes on the status line and is returned (empty after
    // a report).
    QString enterCogo(const QString& text, bool adjust);

    // The surveyed points on the stage, which measuring then snaps to.
    void setShowPoints(bool on);

    // The parcel picked in the parcels panel (none: no parcel): outlined on the stage,
    // and its courses in the report in place of the chain, which is cleared. Opening a
    // drawing or changing a toggle drops it, with the parcels it came from.
    void showParcel(std::optional<Parcel> p);

    void setMsg(const QString& text);
    const QString& message() const { return msg_; }
    const QList<StatsLine>& stats() const { return stats_; }
    bool busy() const { return reading_ || building_ || !queue_.isEmpty(); }
    ~Viewer() override;

signals:
    void messageChanged(const QString& text);
    void statsChanged();
    void layersRebuilt();     // the layer panel is to be rebuilt from state.byLayer
    void fitRequested();      // the view is to be fitted to state.model
    void repaintRequested();
    void rotationChanged(int rotQ);
    void measuringChanged(bool on);
    void drawingOpened();     // after every successful opening
    void assembledChanged();  // state.assembled was built anew (an opening, a toggle)
    void pointsChanged();     // a CRD file was read: state.crdList and crdPts are new
    void reportChanged();     // the chain, its closing or the curve clicked changed
    void intakeIdle();        // every queued file has been handled
    void buildProgress(int percent);  // a drawing building on the worker thread: 0 when it starts, 100 when done

private:
    bool pickCurve(Pt world);
    void finishClosed(bool check);
    void forgetTypedReport();   // after other points are read
    void takeNextFile();
    void beginRecordedSet();
    void readLater(const IncomingFile& f, void (Viewer::*handle)(const IncomingFile&, const QByteArray&));
    void crdRead(const IncomingFile& f, const QByteArray& bytes);
    void drawingFileRead(const IncomingFile& f, const QByteArray& bytes);
    // Builds the drawing (on the worker thread when it is large) and, once it is shown,
    // calls `then`; a drawing that cannot be read leaves the screen as it was and skips it.
    void openThen(const QString& name, const QByteArray& pl1, const QByteArray& pl2, std::function<void()> then);
    void showModel(const QString& name, Model built);
    void buildInBackground(const QString& name, const QByteArray& pl1, const QByteArray& pl2,
                           std::function<void()> then);

    QList<IncomingFile> queue_;
    bool reading_ = false;
    bool building_ = false;
    bool notePoints_ = false;   // openings of the recorded set being taken in say which points are in force
    std::thread builder_;
    QString msg_ = QString::fromLatin1(kMsgAtStart);
    QList<StatsLine> stats_;
};

// The file's whole content, or the reason it cannot be had.
std::optional<QByteArray> readIncoming(const IncomingFile& f, QString& error);

}  // namespace dl
