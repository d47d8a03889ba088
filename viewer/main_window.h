// The main window: header bar with every command, the batch progress strip, the side
// panel (layers and statistics) beside the drawing stage with its find bar, the survey
// panels (report, parcels and points) and the archive panel that can be shown on the stage's
// other side, and the footer with the coordinate readout, zoom label, status message and
// version.
#pragma once

#include <functional>
#include <optional>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "viewer/host_link.h"
#include "viewer/remembered.h"
#include "render/style.h"
#include "viewer/viewer.h"

class QMenu;

namespace dl {

class ArchivePanel;
class BatchRun;
class CrsDialog;
class GisPlace;
class DrawingStage;
class ElidedLabel;
class FindBar;
class LayerPanel;
class ParcelsPanel;
class PlotDialog;
class PointPanel;
class ProgressStrip;
class ReportPanel;
class StatsBox;

// Addresses of the product's web site.
extern const char* const kSiteName;          // shown on the back link
extern const char* const kSiteUrl;           // the back link outside the desktop program
extern const char* const kProductPageUrl;    // the back link in the desktop program
QString installerUrl();                      // the desktop download link of this version

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // With a host the window runs in desktop mode: no context menus, the back link opens
    // the product page, the installer link is hidden, and the command-line files are
    // asked for once and opened.
    explicit MainWindow(std::optional<DesktopHost> host = std::nullopt, QWidget* parent = nullptr);
    ~MainWindow() override;

    Viewer& viewer() { return viewer_; }
    bool desktopMode() const { return host_.has_value(); }
    bool darkScheme() const { return dark_; }
    const Palette& colors() const { return dark_ ? darkPalette() : lightPalette(); }

    // Dresses the window in the dark or light palette. The window calls it at start and
    // whenever the system's palette changes between dark and light.
    void applyScheme(bool dark);

    // The multi-file chooser behind "Open…" and "Batch → ZIP": a title and the accepted
    // name endings; returns the chosen paths in the chooser's order.
    using FileChooser = std::function<QStringList(const QString& title, const QStringList& endings)>;
    void setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }

    // The window's questions (whose points a batch uses, whether closing stops a batch):
    // the text and the answers offered; the index of the answer chosen, or none when the
    // question was dismissed. A message box unless replaced (tests answer in code).
    using Question = std::function<std::optional<int>(const QString& text, const QStringList& answers)>;
    void setQuestion(Question ask) { ask_ = std::move(ask); }

    void exportDxf();
    // The GIS menu: "Coordinate system…" opens its dialog (window-modal) and returns it;
    // "Control points…" picks a CSV file with the file chooser; "Export GIS…" writes the
    // layers. Nothing without an open drawing.
    CrsDialog* chooseCrs();
    void chooseControlPoints();
    void exportGis();
    // "Export LandXML…" (the GIS menu and the parcels panel): the parcels panel's parcels
    // and the points in force, in the drawing's coordinate system when one is set.
    void exportLandXml();
    GisPlace* gisPlace() const { return gis_; }
    // Opens the Plot dialog (window-modal, kept with its choices for the next time) and
    // returns it; nothing without an open drawing.
    PlotDialog* plot();
    void startBatch(const QList<IncomingFile>& chosen);
    // Opens the files of a recent drawing or an archive hit, exactly as recorded: the
    // points of the CRD file recorded with it, or none (Viewer::openRecorded).
    void openRecent(const RecentDrawing& d);
    // "Open archive index…": an index chosen with the file chooser opened in the archive
    // panel, which is shown; a file that is not one leaves the panel as it was and says
    // why on the status line. The index opened is remembered for the next start.
    void openArchiveIndex();
    bool openArchiveIndexAt(const QString& path);
    // Puts the window where the last run left it (with a settings store only).
    void restoreGeometryFromLastRun();

    // The folder the next file chooser starts in (the one last used for its purpose).
    const QString& chooserFolder() const { return chooserFolder_; }
    const Remembered& remembered() const { return remembered_; }

    // Parts, for the view and for tests.
    DrawingStage* stage() const { return stage_; }
    LayerPanel* layerPanel() const { return layers_; }
    StatsBox* statsBox() const { return stats_; }
    ProgressStrip* progress() const { return prog_; }
    BatchRun* batch() const { return batch_; }
    QWidget* surveyPanel() const { return survey_; }   // the report and the points, beside the stage
    ReportPanel* reportPanel() const { return report_; }
    PointPanel* pointPanel() const { return points_; }
    ParcelsPanel* parcelsPanel() const { return parcels_; }
    FindBar* findBar() const { return findBar_; }
    ArchivePanel* archivePanel() const { return archive_; }
    // Shows or hides the survey panels (the "survey" button).
    void showSurvey(bool on);
    // Shows or hides the archive panel (the "archive" button).
    void showArchive(bool on);
    QWidget* control(const char* name) const;   // by object name, e.g. "btnExport"
    QString statusText() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void addAccuracyChoices(QMenu& gisMenu);
    QWidget* buildHeader();
    QWidget* buildSide();
    QWidget* buildSurvey();
    QWidget* buildArchive();
    QWidget* buildFooter();
    void wireViewer();
    void installShortcuts();
    void restoreToggles();
    void restoreArchiveIndex();
    void rememberSaveFolders();
    void rebuildRecentMenu();
    void rememberOpenedDrawing();
    QStringList chooseFiles(DialogFolder purpose, const QString& title, const QStringList& endings);
    void startDesktopMode();
    void openChosenFiles();
    void chooseBatchFiles();
    void onDrawingOpened();
    void showMeasuring(bool on);
    void showPlotProgress(int percent);
    void followLink(const QString& url);

    Viewer viewer_;
    std::optional<DesktopHost> host_;
    bool dark_ = false;
    FileChooser chooseFiles_;
    Question ask_;
    Remembered remembered_;
    QString chooserFolder_;

    QPushButton* lnkBack_ = nullptr;
    QPushButton* lnkDesktop_ = nullptr;
    QPushButton* fileInput_ = nullptr;
    QPushButton* btnRecent_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QCheckBox* chkStitch_ = nullptr;
    QCheckBox* chkSheet_ = nullptr;
    QPushButton* btnRot_ = nullptr;
    QPushButton* btnMeas_ = nullptr;
    QPushButton* btnFit_ = nullptr;
    QPushButton* batchInput_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QPushButton* btnPlot_ = nullptr;
    QPushButton* btnGis_ = nullptr;
    GisPlace* gis_ = nullptr;
    QCheckBox* chkSurvey_ = nullptr;
    QCheckBox* chkArchive_ = nullptr;
    QPushButton* btnCancelWork_ = nullptr;
    QPointer<PlotDialog> plotDialog_;
    ProgressStrip* prog_ = nullptr;
    QWidget* side_ = nullptr;
    LayerPanel* layers_ = nullptr;
    StatsBox* stats_ = nullptr;
    DrawingStage* stage_ = nullptr;
    QWidget* survey_ = nullptr;
    ReportPanel* report_ = nullptr;
    PointPanel* points_ = nullptr;
    ParcelsPanel* parcels_ = nullptr;
    FindBar* findBar_ = nullptr;
    ArchivePanel* archive_ = nullptr;
    QLabel* coord_ = nullptr;
    QLabel* zoomlbl_ = nullptr;
    ElidedLabel* msg_ = nullptr;
    BatchRun* batch_ = nullptr;
};

// The system's multi-file dialog, starting in `folder` (the working folder when empty).
QStringList systemFileChooser(QWidget* parent, const QString& title, const QStringList& endings,
                              const QString& folder = QString());

}  // namespace dl
