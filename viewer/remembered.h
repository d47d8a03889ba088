// What the desktop program remembers from one run to the next: the window's place and
// size, the folder each file dialog was last used in, the stitch, sheet and survey
// toggles and the "show points" switch, the archive index last opened, the drawings opened recently and the Plot
// dialog's last choices. Kept in the user's settings store (QSettings); a window given
// no store remembers nothing, which is how the tests of the bare window run.
#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "plot/layout.h"
#include "plot/render.h"

namespace dl {

// The files of one drawing opened from disk: its PL1, and the PL2 and CRD files that
// were in force with it (empty when there were none).
struct RecentDrawing {
    QString pl1, pl2, crd;
    bool operator==(const RecentDrawing&) const = default;
    // The paths to hand over when reopening, CRD first so that the first build already
    // resolves point references, then PL1 and PL2; absent files left out.
    QStringList files() const;
};

inline constexpr int kRecentMax = 8;

// The remembered choice of local (assumed) coordinates: no system.
inline constexpr const char* kLocalCrs = "local";

// `list` with `d` in front; an older entry of the same PL1 file is dropped, and the list
// is cut to kRecentMax entries.
QList<RecentDrawing> withRecent(QList<RecentDrawing> list, const RecentDrawing& d);

// The menu label of an entry: the drawing's stem, and "+ CRD" when points go with it.
QString recentLabel(const RecentDrawing& d);

// The file dialogs whose folders are remembered, one each.
enum class DialogFolder { Open, Batch, ExportDxf, SaveZip, Plot, Survey, Archive, Gis };

// The resolutions of PNG plots that the Plot dialog offers.
inline constexpr int kPlotDpiMin = 10, kPlotDpiMax = 2400;

// The choices of the Plot dialog. The scale is kept as the user typed or picked it
// ("fit", "sheet", "1\" = 50'", "25"), so that it comes back as it was shown.
struct PlotChoices {
    QString paper = QString::fromLatin1(kSheetPaper.data(), qsizetype(kSheetPaper.size()));
    Orientation orientation = Orientation::Auto;
    QString scale = QStringLiteral("fit");
    bool wholeDrawing = false;   // otherwise the stage's current view
    bool color = false;          // pen colours; otherwise black on white
    bool tile = false;           // split over several sheets when it does not fit on one
    int dpi = int(kDefaultPngDpi);   // of PNG images
    PenWidths pens;              // line widths on paper by pen
    bool operator==(const PlotChoices&) const = default;
};

class Remembered {
public:
    explicit Remembered(std::shared_ptr<QSettings> store = nullptr) : store_(std::move(store)) {}
    bool active() const { return store_ != nullptr; }

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& g);

    // The folder last used by the dialog, or empty.
    QString folder(DialogFolder d) const;
    // Remembers the folder that holds `filePath`.
    void setFolderOf(DialogFolder d, const QString& filePath);

    bool stitch() const;
    bool sheet() const;
    void setStitch(bool on);
    void setSheet(bool on);
    // Whether the survey panels were shown, and the surveyed points on the stage.
    bool survey() const;
    void setSurvey(bool on);
    bool showPoints() const;
    void setShowPoints(bool on);

    // The archive index last opened in the window, or empty.
    QString archiveIndex() const;
    void setArchiveIndex(const QString& path);

    QList<RecentDrawing> recent() const;
    void addRecent(const RecentDrawing& d);

    // The Plot dialog's last choices; the defaults where none are stored, and for any
    // value the dialog would not offer (a damaged or foreign store).
    PlotChoices plotChoices() const;
    void setPlotChoices(const PlotChoices& c);

    // The coordinate system chosen for the drawing whose PL1 file is at `pl1Path` (as the
    // text PROJ reads, "EPSG:2239", or kLocalCrs), or empty when none was chosen. Kept
    // here, never in the drawing's folder.
    QString drawingCrs(const QString& pl1Path) const;
    void setDrawingCrs(const QString& pl1Path, const QString& crs);

    // The stated accuracy, in metres, that a GIS export's transformation must meet (the
    // command line's --accuracy): 0.1 unless the user accepted a coarser one.
    double gisAccuracy() const;
    void setGisAccuracy(double metres);

private:
    std::shared_ptr<QSettings> store_;
};

}  // namespace dl
