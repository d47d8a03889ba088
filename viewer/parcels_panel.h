// The parcels panel beside the report: the closed faces of the open drawing's lot and
// boundary line work (survey/parcels.h) with their areas, perimeters and courses; the
// outlines the line work leaves open, said in so many words; the layers the parcels are
// found on (by default those named for boundaries, lots, parcels, rights of way and
// easements); the legal description of the parcel picked, with its point of beginning
// and its direction; and "Export LandXML…".
//
// A click on a parcel outlines it on the stage and puts its courses in the report. The
// parcels are found again after every opening and toggle, only while the panel is shown
// or when they are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include "survey/legal.h"
#include "survey/parcels.h"
#include "viewer/host_link.h"
#include "viewer/viewer.h"

class QMenu;
class QPrinter;

namespace dl {

class ElidedLabel;

class ParcelsPanel : public QWidget {
    Q_OBJECT
public:
    ParcelsPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent = nullptr);
    ~ParcelsPanel() override;

    // The parcels of the open drawing on the chosen layers, found now if they are not
    // up to date (the panel itself finds them on a worker thread).
    const ParcelResult& parcels();
    bool searching() const;   // the parcels shown are not yet those of the drawing as it is
    // The layers the parcels are found on; a new choice finds them again.
    const std::vector<int>& layers() const { return layers_; }
    void chooseLayers(std::vector<int> layers);

    // Picks the parcel of a row (in the order of `parcels`): outlined, reported, described.
    void pick(int row);
    // The legal description of the parcel picked, or empty.
    QString legalText() const;
    LegalOptions legalOptions() const;

    void copyLegal();
    void saveLegal();
    // The description on the printer's pages; false when the printer could not be started.
    bool printLegal(QPrinter& printer) const;

    QTableWidget* table() const { return table_; }
    QString countText() const;
    QString notesText() const { return notes_->text(); }
    QSpinBox* beginCorner() const { return begin_; }
    QCheckBox* counterclockwise() const { return ccw_; }

signals:
    void landXmlRequested();

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Finding;
    ParcelOptions currentOptions() const;
    void startFinding();
    void finished(const std::shared_ptr<Finding>& job);
    void takeFound(ParcelResult r);
    void showFound();
    void drawingOpened();
    void outdated();
    void refresh();
    void fillTable();
    void fillLayerMenu();
    void showNotes();
    void showLegal();

    Viewer& viewer_;
    const DesktopHost& host_;
    ParcelResult found_;
    std::vector<int> layers_;
    bool stale_ = true;
    int picked_ = -1;   // the row of the parcel picked, while the rows stand
    bool refreshQueued_ = false;
    std::uint64_t generation_ = 0;       // counts the changes the parcels follow
    bool due_ = false;                   // a search of the drawing as it is has yet to start
    std::shared_ptr<Finding> running_;   // the search on the worker thread
    std::thread finder_;

    QPushButton* layerButton_;
    QMenu* layerMenu_;
    ElidedLabel* count_;
    QTableWidget* table_;
    QLabel* notes_;
    QSpinBox* begin_;
    QCheckBox* ccw_;
    QPlainTextEdit* legal_;
    QList<QPushButton*> legalButtons_;
    QPushButton* landXml_;
};

}  // namespace dl
