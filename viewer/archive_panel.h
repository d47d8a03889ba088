// The archive panel beside the stage: the archive index open (archive/index.h), a search
// by text (plain text as archive/index_query.h reads it, or with the "advanced" switch a
// full-text query) or by place (north, east and a radius in feet, starting at the centre
// of the current view), and what was found, a row each with a small picture of its
// drawing. Activating a row (double-
// click, Enter) asks the window to open the drawing from the files the index read; once
// it is open the panel shows the hit: a text centred and outlined as Find shows it, a
// place at the stage centre.
//
// The pictures are made one at a time on a worker thread, in row order, and kept per
// drawing for as long as the panel lives; a drawing that cannot be built gets a plain
// placeholder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include "archive/index.h"
#include "viewer/canvas.h"
#include "viewer/remembered.h"
#include "viewer/viewer.h"

class QCheckBox;
class QDoubleSpinBox;
class QStackedWidget;

namespace dl {

class ElidedLabel;

// At most this many rows are listed; the note under the search says when there were more.
inline constexpr int kArchiveHitLimit = 200;
// The pictures' side in logical pixels.
inline constexpr int kArchiveThumbnailPx = 64;

class ArchivePanel : public QWidget {
    Q_OBJECT
public:
    ArchivePanel(Viewer& viewer, Canvas& canvas, QWidget* parent = nullptr);
    ~ArchivePanel() override;

    // Opens the index at `path` for reading in place of the one open, and clears the
    // results. False, with the reason (naming the file) in `error` and nothing changed,
    // when it is missing, not an index of ours or cannot be read.
    bool openIndex(const QString& path, QString& error);
    QString indexPath() const;
    bool hasIndex() const { return db_ != nullptr; }

    enum class Mode { Text, Place };   // also the pages' order
    // Place mode takes the centre of the current view as its point until one is typed.
    void setMode(Mode m);
    Mode mode() const { return mode_; }
    // The search of the mode shown: the text field's query, or the place fields.
    void search();
    // Opens the drawing of a result row and, once it is open, shows the hit.
    void openRow(int row);

    // Parts, for the window and for tests.
    QPushButton* openButton() const { return open_; }
    QLineEdit* textField() const { return text_; }
    QCheckBox* advancedSwitch() const { return advanced_; }
    QDoubleSpinBox* northField() const { return north_; }
    QDoubleSpinBox* eastField() const { return east_; }
    QDoubleSpinBox* radiusField() const { return radius_; }
    QListWidget* results() const { return list_; }
    QString noteText() const { return note_->text(); }
    // Whether pictures of the listed drawings are still being made.
    bool thumbnailsPending() const { return !making_.isEmpty() || !waiting_.isEmpty(); }
    // The picture made for a drawing (by its PL1 path): none before it is made, a null
    // image when the drawing could not be built.
    std::optional<QImage> thumbnailOf(const QString& pl1) const;

signals:
    void openIndexRequested();                         // the "Open index…" button
    void drawingRequested(const RecentDrawing& files);  // the window opens them, CRD first

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;   // Enter in a place field searches

private:
    struct PlaceHit {
        double north, east;
        NearHit near;
    };
    using Hit = std::variant<TextHit, PlaceHit>;

    QWidget* buildTextPage();
    QWidget* buildPlacePage();
    void findByText();
    void findByPlace();
    void showHits(std::vector<Hit> hits, const QString& note);
    void setNote(const QString& text, bool error);
    void showIndexName();
    void showOpenedHit();
    void showTextSyntax();
    void followView();
    // Pictures.
    void wantThumbnail(const QString& pl1);
    void makeNextThumbnail();
    void thumbnailMade(const QString& pl1, const QImage& image);
    QIcon iconOf(const QString& pl1) const;

    Viewer& viewer_;
    Canvas& canvas_;
    std::unique_ptr<IndexDb> db_;
    int drawings_ = 0;
    Mode mode_ = Mode::Text;

    ElidedLabel* indexName_;
    QPushButton* open_;
    QPushButton* textMode_;
    QPushButton* placeMode_;
    QStackedWidget* pages_;
    QLineEdit* text_;
    QCheckBox* advanced_;
    QDoubleSpinBox* north_;
    QDoubleSpinBox* east_;
    QDoubleSpinBox* radius_;
    QLabel* note_;
    QListWidget* list_;
    bool placeTyped_ = false;     // a point was typed: the place fields no longer follow the view
    bool followingView_ = false;  // the place fields are being set from the view

    std::vector<Hit> hits_;   // the rows, in list order
    // The hit whose drawing was asked to be opened, until the viewer has taken its files.
    struct Opening {
        QString pl1;
        Hit hit;
        bool opened = false;
    };
    std::optional<Opening> opening_;

    QHash<QString, QImage> thumbnails_;   // by PL1 path; a null image: could not be built
    QStringList waiting_;                 // PL1 paths whose pictures are to be made, in row order
    QString making_;                      // the PL1 path whose picture the worker is making, or empty
    QThreadPool pool_;                    // one worker: pictures one after another
};

}  // namespace dl
