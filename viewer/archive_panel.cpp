/*
 * Builds the archive panel: an index file is opened, the text or place page sends a query to it,
 * and the hits fill a list whose rows carry pictures of their drawings. Activating a row asks the
 * window to open that drawing and keeps the hit in opening_; drawingOpened marks the request
 * opened when the paths match, and the next idle intake moves the view to the found text or point.
 * Pictures are made one at a time on a single-thread pool: waiting_ queues PL1 paths, making_
 * holds the one in progress, and thumbnails_ caches each result, a null image standing for a
 * drawing that could not be built.
 */
#include "viewer/archive_panel.h"

#include <cmath>
#include <exception>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "core/pool.h"
#include "plot/render.h"
#include "viewer/archive_hits.h"
#include "viewer/find_bar.h"
#include "viewer/qt_bytes.h"
#include "render/style.h"
#include "render/view.h"
#include "viewer/widgets.h"

namespace dl {
namespace {

// The radius field takes the same upper bound, with zero as its lower one.
constexpr double kLargestFeet = 1e8;        // of the north and east fields, either way
constexpr double kDefaultRadius = 100;      // feet

// A picture of the drawing of the files, `px` pixels on its long side; a null image when
// a file cannot be read or the drawing cannot be built. Runs on the worker thread: it
// touches nothing of the panel.
QImage drawingPicture(const TreeDrawing& d, int px) {
    QString error;
    // An empty path reads as an empty array rather than as a failure.
    const auto read = [&error](const std::string& path) -> std::optional<QByteArray> {
        if (path.empty()) return QByteArray();
        return readIncoming(IncomingFile{QString(), fromUtf8(path), std::nullopt}, error);
    };
    const std::optional<QByteArray> pl1 = read(d.pl1), pl2 = read(d.pl2), crd = read(d.crd);
    // Any file that cannot be read yields a null image, which thumbnailMade caches and iconOf
    // shows as the grey placeholder.
    if (!pl1 || !pl2 || !crd) return QImage();
    try {
        const CrdPoints points = parseCRD(asBytes(*crd));
        // The CRD points are passed only when the drawing has a CRD path; with none, the empty
        // parse is not used.
        return thumbnailImage(buildModel(asBytes(*pl1), asBytes(*pl2), d.crd.empty() ? nullptr : &points), px);
    } catch (const std::exception&) {
        return QImage();
    }
}

// The square a picture is shown in: the picture centred on white, as on paper; an empty
// frame while it is being made; a plain grey square for a drawing that cannot be built.
enum class Frame { Waiting, Picture, Placeholder };
QIcon framed(Frame kind, const QImage& picture, qreal dpr) {
    // The square's side is in device pixels: for instance a 64-pixel icon size at a device pixel
    // ratio of 1.5 gives round(96.0) = 96.
    const int side = int(std::lround(kArchiveThumbnailPx * dpr));
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(kind == Frame::Placeholder ? QColor(0xd6, 0xd6, 0xd6) : QColor(Qt::white));
    QPainter p(&square);
    // The picture is made with its long side at this size, so it fills one dimension and is
    // centred along the other, e.g. a 96x60 picture in a 96 square is drawn at (0, 18).
    if (kind == Frame::Picture && !picture.isNull())
        p.drawImage(QPoint((side - picture.width()) / 2, (side - picture.height()) / 2), picture);
    p.setPen(QColor(0x99, 0x99, 0x99));
    // The rectangle ends at side - 1 because a one-pixel pen also covers the far edge's pixels;
    // this keeps the border inside the square.
    p.drawRect(0, 0, side - 1, side - 1);
    p.end();
    // Set after painting so the icon is shown at kArchiveThumbnailPx logical pixels, sharp on
    // high-density screens.
    square.setDevicePixelRatio(dpr);
    // The picture stays as it is on the selected row: the selection marks the text.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active})
        icon.addPixmap(QPixmap::fromImage(square), mode);
    return icon;
}

// A coordinate field with two decimals, no spin arrows and right-aligned digits; setValue clamps
// to [low, high], so a view centre beyond kLargestFeet shows as the bound.
QDoubleSpinBox* feetField(const char* name, double low, double high, double value, QWidget* parent) {
    auto* f = new QDoubleSpinBox(parent);
    f->setObjectName(QLatin1String(name));
    f->setFont(monoFont(12));
    f->setRange(low, high);
    f->setDecimals(2);
    f->setValue(value);
    f->setButtonSymbols(QAbstractSpinBox::NoButtons);
    f->setAlignment(Qt::AlignRight);
    f->setLocale(QLocale::c());   // coordinates are written with a decimal point, without group separators
    f->setGroupSeparatorShown(false);
    return f;
}

// Three lines per text hit: the drawing's relative path, the text, then its position, or "no
// position" when either coordinate is not finite.
QString hitLabel(const TextHit& h) {
    const QString place = std::isfinite(h.x) && std::isfinite(h.y) ? QString::fromStdString(coordReadout({h.x, h.y}))
                                                                     : QStringLiteral("no position");
    return fromUtf8(h.rel) + QLatin1Char('\n') + fromUtf8(h.text) + QLatin1Char('\n') + place;
}

// For instance shown 1 gives "1 text found" and 3 gives "3 texts found"; with more set, the note
// states the limit itself, since callers have cut the list to exactly kArchiveHitLimit.
QString countNote(std::size_t shown, bool more, const char* one, const char* many) {
    if (more)
        return QStringLiteral("more than %1 %2 \u2014 the first %1 are listed").arg(kArchiveHitLimit).arg(QLatin1String(many));
    return QStringLiteral("%1 %2").arg(shown).arg(QLatin1String(shown == 1 ? one : many));
}

}  // namespace

ArchivePanel::ArchivePanel(Viewer& viewer, Canvas& canvas, QWidget* parent)
    : QWidget(parent), viewer_(viewer), canvas_(canvas) {
    setObjectName(QStringLiteral("archivePanel"));
    setAttribute(Qt::WA_StyledBackground);
    // One worker thread: makeNextThumbnail starts a task only while making_ is empty, so pictures
    // are made one after another.
    pool_.setMaxThreadCount(1);

    QLabel* heading = panelHeading(QStringLiteral("Archive"), this);
    indexName_ = new ElidedLabel(Qt::AlignLeft, this);
    indexName_->setObjectName(QStringLiteral("archiveIndexName"));
    indexName_->setFont(monoFont(11));
    open_ = smallButton(QStringLiteral("Open index\u2026"), "btnOpenIndex",
                        QStringLiteral("open an archive index made by draftlens-convert --index"), this);
    textMode_ = smallButton(QStringLiteral("text"), "btnArchiveText",
                            QStringLiteral("find the texts of the archive's drawings"), this);
    placeMode_ = smallButton(QStringLiteral("place"), "btnArchivePlace",
                             QStringLiteral("find the drawings that cover ground within a radius of a point"), this);
    pages_ = new QStackedWidget(this);
    // setMode shows page int(m), so these pages must be added in the order of Mode's values, text
    // first.
    pages_->addWidget(buildTextPage());
    pages_->addWidget(buildPlacePage());
    note_ = dimLabel(QString(), "archiveNote", 11, this);
    note_->setWordWrap(true);
    note_->setContentsMargins(12, 2, 12, 6);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("archiveResults"));
    list_->setFont(monoFont(11));
    list_->setIconSize(QSize(kArchiveThumbnailPx, kArchiveThumbnailPx));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setTextElideMode(Qt::ElideLeft);   // a deep path keeps its drawing's name
    list_->setSpacing(2);
    // Lets the list take one row's size for all rows instead of measuring each.
    list_->setUniformItemSizes(true);

    auto* indexRow = new QHBoxLayout;
    indexRow->setContentsMargins(12, 0, 12, 6);
    indexRow->setSpacing(8);
    indexRow->addWidget(indexName_, 1);
    indexRow->addWidget(open_);
    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(12, 0, 12, 6);
    modeRow->setSpacing(6);
    modeRow->addWidget(textMode_);
    modeRow->addWidget(placeMode_);
    modeRow->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 0, 0, 0);   // the left border
    v->setSpacing(0);
    v->addWidget(heading);
    v->addLayout(indexRow);
    v->addLayout(modeRow);
    v->addWidget(pages_);
    v->addWidget(note_);
    v->addWidget(list_, 1);

    connect(open_, &QPushButton::clicked, this, &ArchivePanel::openIndexRequested);
    connect(textMode_, &QPushButton::clicked, this, [this] { setMode(Mode::Text); });
    connect(placeMode_, &QPushButton::clicked, this, [this] { setMode(Mode::Place); });
    // Rows map to hits_ by index, as showHits adds one row per hit in order.
    connect(list_, &QListWidget::activated, this, [this](const QModelIndex& i) { openRow(i.row()); });
    // The viewer may open a drawing this panel did not ask for; only a pending PL1 path equal to
    // the requested one marks the request opened.
    connect(&viewer_, &Viewer::drawingOpened, this, [this] {
        if (opening_ && viewer_.state.pend.pl1Path == opening_->pl1) opening_->opened = true;
    });
    // showOpenedHit runs when intake goes idle rather than on drawingOpened, and acts only if the
    // request was marked opened meanwhile.
    connect(&viewer_, &Viewer::intakeIdle, this, &ArchivePanel::showOpenedHit);
    // Shows "no index open" until openIndex succeeds; setMode needs the pages built above.
    showIndexName();
    setMode(Mode::Text);
}

ArchivePanel::~ArchivePanel() {
    // The picture being made posts itself to this panel: wait for it, so that nothing
    // runs after the panel is gone (what it posted is dropped with the panel).
    pool_.clear();
    // clear drops tasks not yet started; waitForDone blocks until the running one returns.
    pool_.waitForDone();
}

QWidget* ArchivePanel::buildTextPage() {
    auto* page = new QWidget(this);
    text_ = new QLineEdit(page);
    text_->setObjectName(QStringLiteral("archiveText"));
    text_->setFont(monoFont(12));
    QPushButton* go = smallButton(QStringLiteral("Search"), "btnArchiveSearchText",
                                  QStringLiteral("find the texts (Enter in the field does the same)"), page);
    advanced_ = new QCheckBox(QStringLiteral("advanced"), page);
    advanced_->setObjectName(QStringLiteral("chkArchiveAdvanced"));
    // A dynamic property for the style sheet to select on.
    advanced_->setProperty("button", true);
    advanced_->setFont(monoFont(11, QFont::Normal, 0.06));
    advanced_->setCursor(Qt::PointingHandCursor);
    // Tab focus only, so clicking the box leaves focus in the text field.
    advanced_->setFocusPolicy(Qt::TabFocus);
    advanced_->setToolTip(QStringLiteral("read the search as a full-text query: \"a phrase\", OR, NOT, NEAR, prefix*"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 0, 12, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(text_, 0, 0);
    grid->addWidget(go, 0, 1);
    grid->addWidget(advanced_, 1, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    connect(text_, &QLineEdit::returnPressed, this, &ArchivePanel::search);
    connect(go, &QPushButton::clicked, this, &ArchivePanel::search);
    connect(advanced_, &QCheckBox::toggled, this, &ArchivePanel::showTextSyntax);
    // Sets the hint for the unchecked state the box starts in.
    showTextSyntax();
    return page;
}

QWidget* ArchivePanel::buildPlacePage() {
    auto* page = new QWidget(this);
    north_ = feetField("archiveNorth", -kLargestFeet, kLargestFeet, 0, page);
    east_ = feetField("archiveEast", -kLargestFeet, kLargestFeet, 0, page);
    radius_ = feetField("archiveRadius", 0, kLargestFeet, kDefaultRadius, page);
    north_->setToolTip(QStringLiteral("northing of the point, feet"));
    east_->setToolTip(QStringLiteral("easting of the point, feet"));
    radius_->setToolTip(QStringLiteral("drawings whose ground comes this many feet from the point, or nearer"));
    QPushButton* go = smallButton(QStringLiteral("Search"), "btnArchiveSearchPlace",
                                  QStringLiteral("find the drawings (Enter in a field does the same)"), page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 0, 12, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const auto label = [page](const QString& text) { return dimLabel(text, "archivePlaceLabel", 11, page); };
    grid->addWidget(label(QStringLiteral("N")), 0, 0);
    grid->addWidget(north_, 0, 1);
    grid->addWidget(label(QStringLiteral("E")), 0, 2);
    grid->addWidget(east_, 0, 3);
    // The radius label spans the first two columns, right-aligned, so the radius field lines up
    // under east.
    grid->addWidget(label(QStringLiteral("radius ft")), 1, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(radius_, 1, 3);
    grid->addWidget(go, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // QDoubleSpinBox offers no returnPressed signal, so eventFilter catches Enter in these fields
    // and runs the search.
    for (QDoubleSpinBox* f : {north_, east_, radius_}) f->installEventFilter(this);
    // placeTyped_ is set by any change made while followView is not writing, and nothing in these
    // methods clears it, so the fields stop following the view; the radius field is not connected,
    // so changing it keeps them following.
    for (QDoubleSpinBox* f : {north_, east_})
        connect(f, &QDoubleSpinBox::valueChanged, this, [this] { placeTyped_ = placeTyped_ || !followingView_; });
    connect(go, &QPushButton::clicked, this, &ArchivePanel::search);
    return page;
}

void ArchivePanel::showTextSyntax() {
    // The placeholder and tooltip describe the syntax findByText will use for the box's current
    // state.
    if (advanced_->isChecked()) {
        text_->setPlaceholderText(QStringLiteral("words, \"a phrase\", OR, NOT, prefix*"));
        text_->setToolTip(QStringLiteral("a full-text query: texts holding every word; OR, NOT and NEAR join words; "
                                         "put text with punctuation in double quotes"));
    } else {
        text_->setPlaceholderText(QStringLiteral("text as on the drawing, prefix*"));
        text_->setToolTip(QStringLiteral("texts holding every word as typed, punctuation and all; "
                                         "a * at a word's end finds words that begin so"));
    }
}

// The place fields take the centre of the view, until the user types a point.
void ArchivePanel::followView() {
    // Once the user has typed a point it is kept, across mode changes and searches alike.
    if (placeTyped_) return;
    const Viewport vp = canvas_.viewport();
    // The viewport's centre in screen pixels, turned to world coordinates; y is written to north
    // and x to east.
    const Pt centre = worldAt(vp, {vp.W / 2, vp.H / 2});
    // A non-finite centre leaves the fields as they were rather than writing NaN into them.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
    // Raised around the writes so the valueChanged handler does not take them for typing.
    followingView_ = true;
    north_->setValue(centre.y);
    east_->setValue(centre.x);
    followingView_ = false;
}

bool ArchivePanel::openIndex(const QString& path, QString& error) {
    try {
        // The new index is opened and counted before db_ is touched, so a failure leaves the
        // previous index, its count and its hits as they were.
        auto db = std::make_unique<IndexDb>(QFileInfo(path).absoluteFilePath().toStdString(), IndexDb::Mode::Read);
        const int drawings = indexedDrawingCount(*db);
        db_ = std::move(db);
        drawings_ = drawings;
    } catch (const std::exception& e) {
        error = fromUtf8(e.what());
        return false;
    }
    // Only after success: queued pictures, a pending open and the old index's hits are dropped;
    // pictures already made stay in thumbnails_, keyed by PL1 path, and one being made still
    // completes.
    waiting_.clear();
    opening_.reset();
    hits_.clear();
    list_->clear();
    setNote(QString(), false);
    showIndexName();
    return true;
}

QString ArchivePanel::indexPath() const { return db_ ? fromUtf8(db_->path()) : QString(); }

void ArchivePanel::showIndexName() {
    // For example "site.db — 1 drawing" or "site.db — 12 drawings"; the tooltip gives the full
    // path, empty with no index.
    indexName_->setText(db_ ? QStringLiteral("%1 \u2014 %2 drawing%3")
                                  .arg(QFileInfo(indexPath()).fileName())
                                  .arg(drawings_)
                                  .arg(drawings_ == 1 ? QString() : QStringLiteral("s"))
                            : QStringLiteral("no index open"));
    indexName_->setToolTip(indexPath());
}

void ArchivePanel::setMode(Mode m) {
    mode_ = m;
    // Entering place mode refreshes the fields from the view unless a point was typed.
    if (m == Mode::Place) followView();
    // The page shown takes the height it needs; the other takes none.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == int(m) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages_->setCurrentIndex(int(m));
    // Recomputes the stack's size now that the policies changed.
    pages_->adjustSize();
    // The mode shown looks as the measure button does while measuring.
    for (QPushButton* b : {textMode_, placeMode_}) {
        // True for textMode_ in text mode and for placeMode_ in place mode.
        const bool on = (b == textMode_) == (m == Mode::Text);
        b->setProperty("active", on);
        b->setFont(monoFont(11, on ? QFont::Bold : QFont::Normal, 0.06));
        // A changed dynamic property takes effect in the style sheet only after the widget is
        // polished again.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

void ArchivePanel::setNote(const QString& text, bool error) {
    note_->setText(text);
    note_->setProperty("role", error ? QString() : QStringLiteral("dim"));   // a mistake in ink, the rest dim
    note_->style()->unpolish(note_);
    note_->style()->polish(note_);
}

// Both Search buttons and Enter in any field come here; the mode chooses which query runs.
void ArchivePanel::search() {
    if (!db_) {
        setNote(QStringLiteral("open an archive index first"), true);
        return;
    }
    if (mode_ == Mode::Text) findByText();
    else findByPlace();
}

void ArchivePanel::findByText() {
    // Surrounding blanks are dropped; a query of blanks only is refused as empty.
    const std::string query = text_->text().trimmed().toStdString();
    if (query.empty()) {
        setNote(QStringLiteral("type some text to look for"), true);
        return;
    }
    try {
        const QuerySyntax syntax = advanced_->isChecked() ? QuerySyntax::FullText : QuerySyntax::Plain;
        // One more than the limit is asked for, to learn whether more exist: with a limit of N, N
        // + 1 rows back sets more and the list keeps N.
        std::vector<TextHit> found = searchText(*db_, query, kArchiveHitLimit + 1, syntax);
        const bool more = found.size() > std::size_t(kArchiveHitLimit);
        if (more) found.resize(std::size_t(kArchiveHitLimit));
        // Each TextHit converts into the Hit variant.
        std::vector<Hit> hits(found.begin(), found.end());
        showHits(std::move(hits), found.empty() ? QStringLiteral("no text found")
                                                : countNote(found.size(), more, "text found", "texts found"));
    } catch (const std::exception& e) {
        setNote(fromUtf8(e.what()), true);
    }
}

void ArchivePanel::findByPlace() {
    // A search without a typed point uses the current view's centre.
    followView();
    const double north = north_->value(), east = east_->value(), radius = radius_->value();
    try {
        // drawingsNear takes no limit, so the cut to kArchiveHitLimit happens here; more means at
        // least one drawing was dropped.
        std::vector<NearHit> found = drawingsNear(*db_, north, east, radius);
        const bool more = found.size() > std::size_t(kArchiveHitLimit);
        if (more) found.resize(std::size_t(kArchiveHitLimit));
        std::vector<Hit> hits;
        // Each hit keeps the searched point, which showOpenedHit centres on when the drawing
        // opens.
        for (NearHit& n : found) hits.push_back(PlaceHit{north, east, std::move(n)});
        const QString within = QStringLiteral("within %1 ft of %2")
                                   .arg(radius, 0, 'f', 2)
                                   .arg(QString::fromStdString(coordReadout({east, north})));
        const QString note = found.empty() ? QStringLiteral("no drawing ") + within
                                           : countNote(found.size(), more, "drawing", "drawings") + QLatin1Char(' ') + within;
        showHits(std::move(hits), note);
    } catch (const std::exception& e) {
        setNote(fromUtf8(e.what()), true);
    }
}

void ArchivePanel::showHits(std::vector<Hit> hits, const QString& note) {
    // Replacing the hits also drops queued pictures of the old ones; the picture in progress still
    // finishes and is cached.
    hits_ = std::move(hits);
    waiting_.clear();
    list_->clear();
    for (const Hit& hit : hits_) {
        const TextHit* t = std::get_if<TextHit>(&hit);
        // The PL1 path keys both the row's data and the picture cache.
        const std::string& path = t ? t->path : std::get<PlaceHit>(hit).near.path;
        const QString pl1 = fromUtf8(path);
        // Place rows read as the relative path over the distance text.
        auto* item = new QListWidgetItem(
            t ? hitLabel(*t)
              : fromUtf8(std::get<PlaceHit>(hit).near.rel) + QLatin1Char('\n') +
                    QString::fromStdString(distanceText(std::get<PlaceHit>(hit).near.distance)),
            list_);
        item->setToolTip(QDir::toNativeSeparators(pl1));
        // thumbnailMade finds every row of a drawing by this value, as several hits can share one
        // drawing.
        item->setData(Qt::UserRole, pl1);
        // Shows the cached picture at once, or the empty waiting frame.
        item->setIcon(iconOf(pl1));
        wantThumbnail(pl1);
    }
    // The first row is made current so Enter in the list opens it without a click.
    if (!hits_.empty()) list_->setCurrentRow(0);
    setNote(note, false);
    // Starts the worker on the first queued picture, unless one is already being made.
    makeNextThumbnail();
}

// ---------------------------------------------------------------------------------------
// Opening a hit.

void ArchivePanel::openRow(int row) {
    // Ignores a row with no hit behind it, and any row when no index is open.
    if (!db_ || row < 0 || std::size_t(row) >= hits_.size()) return;
    const Hit& hit = hits_[std::size_t(row)];
    const TextHit* t = std::get_if<TextHit>(&hit);
    const std::string& path = t ? t->path : std::get<PlaceHit>(hit).near.path;
    std::string why;
    std::optional<TreeDrawing> files;
    try {
        // The index maps the PL1 path to the drawing's files; a lookup that throws is reported
        // like one that finds none.
        files = indexedDrawing(*db_, path, why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!files) {
        // The reason is handed to the viewer and no drawing is requested.
        viewer_.setMsg(fromUtf8(why));
        return;
    }
    // Set before emitting, so a drawingOpened arriving during or after the request can match it; a
    // new row replaces any earlier pending one.
    opening_ = Opening{fromUtf8(files->pl1), hit};
    emit drawingRequested(RecentDrawing{fromUtf8(files->pl1), fromUtf8(files->pl2), fromUtf8(files->crd)});
}

// Once every file handed over is taken in: the hit, when its drawing opened. A text is
// looked for among the texts the window shows now; one it does not show (a title sheet's,
// with the sheet off) is still the place to look at.
void ArchivePanel::showOpenedHit() {
    if (!opening_) return;
    // Taken and cleared first, so each request is acted on at most once, even when the drawing did
    // not open.
    const Opening o = std::move(*opening_);
    opening_.reset();
    if (!o.opened) return;   // the viewer said why
    if (const TextHit* t = std::get_if<TextHit>(&o.hit)) {
        // The index's text and anchor are matched against the drawing as the window assembled it,
        // within kIndexedTextTolerance.
        if (const std::optional<PlacedText> at = indexedTextAt(viewer_.state.assembled, t->text, {t->x, t->y})) {
            showFoundText(viewer_, canvas_, at->text, true);
            return;
        }
        // Not found: the view still moves to where the index placed the text, when that position
        // is finite.
        if (std::isfinite(t->x) && std::isfinite(t->y)) canvas_.centreOn({t->x, t->y});
        viewer_.setMsg(QStringLiteral("\u201c%1\u201d is not among the texts shown now; the index reads drawings "
                                      "with stitch and sheet on")
                           .arg(fromUtf8(t->text)));
        return;
    }
    const PlaceHit& p = std::get<PlaceHit>(o.hit);
    // A place hit centres on the searched point, not on the drawing.
    canvas_.centreOn({p.east, p.north});
}

// ---------------------------------------------------------------------------------------
// Pictures.

std::optional<QImage> ArchivePanel::thumbnailOf(const QString& pl1) const {
    // None when no picture was ever made; a null image when one was tried and failed.
    const auto it = thumbnails_.find(pl1);
    if (it == thumbnails_.end()) return std::nullopt;
    return *it;
}

QIcon ArchivePanel::iconOf(const QString& pl1) const {
    const auto it = thumbnails_.find(pl1);
    // Not cached: empty waiting frame; cached null: grey placeholder; otherwise the picture.
    const Frame kind = it == thumbnails_.end() ? Frame::Waiting : it->isNull() ? Frame::Placeholder : Frame::Picture;
    return framed(kind, it == thumbnails_.end() ? QImage() : *it, devicePixelRatioF());
}

void ArchivePanel::wantThumbnail(const QString& pl1) {
    // Each path is queued once: not when cached, already waiting, or being made now.
    if (!thumbnails_.contains(pl1) && !waiting_.contains(pl1) && pl1 != making_) waiting_.append(pl1);
}

// The next picture to make, on the worker. The files are looked up here, where the
// database is used; a drawing whose files are gone gets the placeholder at once.
void ArchivePanel::makeNextThumbnail() {
    // Keeps at most one picture in progress; drawings whose files cannot be found are settled in
    // the loop and the next is tried, and with no index open the queue waits.
    while (making_.isEmpty() && !waiting_.isEmpty() && db_) {
        const QString pl1 = waiting_.takeFirst();
        // A path cached since it was queued is skipped.
        if (thumbnails_.contains(pl1)) continue;
        std::string why;
        std::optional<TreeDrawing> files;
        try {
            // The lookup uses the database on this thread; the worker only gets the file paths.
            files = indexedDrawing(*db_, pl1.toStdString(), why);
        } catch (const std::exception&) {
        }
        if (!files) {
            // Cached as a null image so the placeholder shows and the drawing is not tried again.
            thumbnailMade(pl1, QImage());
            continue;
        }
        // Set before starting, so no second task starts and wantThumbnail does not queue this
        // path.
        making_ = pl1;
        // The picture's size is taken from the ratio now, matching the square iconOf builds at
        // this ratio.
        const qreal dpr = devicePixelRatioF();
        // The worker gets copies of the path, files and ratio; it uses this only to post the
        // result back.
        pool_.start([this, pl1, d = *files, dpr] {
            QImage picture = drawingPicture(d, int(std::lround(kArchiveThumbnailPx * dpr)));
            // Queued onto the panel's thread, where making_, the cache and the list may be
            // touched.
            QMetaObject::invokeMethod(
                this,
                [this, pl1, picture] {
                    // Cleared first, so the call below can start the next picture.
                    making_.clear();
                    thumbnailMade(pl1, picture);
                    makeNextThumbnail();
                },
                Qt::QueuedConnection);
        });
    }
}

void ArchivePanel::thumbnailMade(const QString& pl1, const QImage& image) {
    // A null image is stored too, marking the drawing as tried and failed.
    thumbnails_.insert(pl1, image);
    const QIcon icon = iconOf(pl1);
    // Each matching row in the current list is updated; a picture for a drawing no longer listed
    // is only cached.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->data(Qt::UserRole).toString() == pl1) list_->item(row)->setIcon(icon);
}

bool ArchivePanel::eventFilter(QObject* watched, QEvent* e) {
    // Only key presses in the three place fields are handled; all other events pass to the base
    // filter.
    if (e->type() == QEvent::KeyPress && (watched == north_ || watched == east_ || watched == radius_)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            // Consumed, so the spin box does not also act on the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace dl
