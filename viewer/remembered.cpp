/*
 * Each remembered value is read from and written to a QSettings store held through a shared
 * pointer, under the fixed keys below. Without a store, every getter gives its default and every
 * setter does nothing. Folders get one key per DialogFolder, and a drawing's coordinate system
 * gets a key built from its PL1 path. The recent list and the plot choices are checked on reading:
 * entries of the wrong shape are passed over, and values the dialog would not offer keep their
 * defaults.
 */
#include "viewer/remembered.h"

#include <QFileInfo>
#include <QStringList>

#include "gis/gis_output.h"

namespace dl {
namespace {

// Every key of the settings store, in one place.
const char* const kGeometryKey = "window/geometry";
const char* const kStitchKey = "toggles/stitch";
const char* const kSheetKey = "toggles/sheet";
const char* const kSurveyKey = "toggles/survey";
const char* const kShowPointsKey = "toggles/showPoints";
const char* const kRecentKey = "recent/drawings";
const char* const kArchiveIndexKey = "archive/index";
const char* const kPlotPaperKey = "plot/paper";
const char* const kPlotOrientationKey = "plot/orientation";
const char* const kPlotScaleKey = "plot/scale";
const char* const kPlotContentKey = "plot/content";
const char* const kPlotColorKey = "plot/color";
const char* const kPlotTileKey = "plot/tile";
const char* const kPlotDpiKey = "plot/dpi";
const char* const kPlotPensKey = "plot/pens";   // the pen table as its text
const char* const kGisAccuracyKey = "gis/accuracy";   // metres
const char* const kDrawingCrsGroup = "drawingCrs/";   // + the PL1's path in base64url: a path may hold '/'

// The words the store keeps for the plot's orientation and content.
const char* const kOrientationWords[] = {"auto", "portrait", "landscape"};
const char* const kWholeDrawingWord = "whole";
const char* const kCurrentViewWord = "view";

// The key comes from the path's UTF-8 bytes, with no trailing '=', so the same path always gives
// the same key for drawingCrs and setDrawingCrs.
QString drawingCrsKey(const QString& pl1Path) {
    return QLatin1String(kDrawingCrsGroup) +
           QString::fromLatin1(pl1Path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Each enumerator has its own key, so two dialogs never share a folder; the return after the
// switch only serves a value outside the enumerators.
QString folderKey(DialogFolder d) {
    switch (d) {
    case DialogFolder::Open: return QStringLiteral("folders/open");
    case DialogFolder::Batch: return QStringLiteral("folders/batch");
    case DialogFolder::ExportDxf: return QStringLiteral("folders/exportDxf");
    case DialogFolder::SaveZip: return QStringLiteral("folders/saveZip");
    case DialogFolder::Plot: return QStringLiteral("folders/plot");
    case DialogFolder::Survey: return QStringLiteral("folders/survey");
    case DialogFolder::Archive: return QStringLiteral("folders/archive");
    case DialogFolder::Gis: return QStringLiteral("folders/gis");
    }
    return QStringLiteral("folders/other");
}

}  // namespace

// The order is CRD, PL1, PL2; for example {pl1 "a.pl1", pl2 "", crd "a.crd"} gives ["a.crd",
// "a.pl1"].
QStringList RecentDrawing::files() const {
    QStringList out;
    for (const QString& path : {crd, pl1, pl2})
        if (!path.isEmpty()) out << path;
    return out;
}

QList<RecentDrawing> withRecent(QList<RecentDrawing> list, const RecentDrawing& d) {
    // Entries are matched by PL1 path alone, so reopening a PL1 with another PL2 or CRD replaces
    // the old entry. A full list of 8 without d grows to 9 and loses its last entry; with d it
    // stays at 8.
    list.removeIf([&](const RecentDrawing& e) { return e.pl1 == d.pl1; });
    list.prepend(d);
    if (list.size() > kRecentMax) list.resize(kRecentMax);
    return list;
}

QString recentLabel(const RecentDrawing& d) {
    // completeBaseName drops only the last suffix, so "site.v2.pl1" gives "site.v2".
    const QString stem = QFileInfo(d.pl1).completeBaseName();
    return d.crd.isEmpty() ? stem : stem + QStringLiteral(" + CRD");
}

QByteArray Remembered::windowGeometry() const {
    // An empty array means no store or nothing saved yet.
    return store_ ? store_->value(QLatin1String(kGeometryKey)).toByteArray() : QByteArray();
}

void Remembered::setWindowGeometry(const QByteArray& g) {
    if (store_) store_->setValue(QLatin1String(kGeometryKey), g);
}

QString Remembered::folder(DialogFolder d) const { return store_ ? store_->value(folderKey(d)).toString() : QString(); }

void Remembered::setFolderOf(DialogFolder d, const QString& filePath) {
    // The folder holding the file is stored as an absolute path, not the file itself; an empty
    // path leaves the remembered folder as it was.
    if (store_ && !filePath.isEmpty()) store_->setValue(folderKey(d), QFileInfo(filePath).absolutePath());
}

// A missing key reads as false, as does a missing store.
bool Remembered::stitch() const { return store_ && store_->value(QLatin1String(kStitchKey), false).toBool(); }
bool Remembered::sheet() const { return store_ && store_->value(QLatin1String(kSheetKey), false).toBool(); }
void Remembered::setStitch(bool on) {
    if (store_) store_->setValue(QLatin1String(kStitchKey), on);
}
void Remembered::setSheet(bool on) {
    if (store_) store_->setValue(QLatin1String(kSheetKey), on);
}
bool Remembered::survey() const { return store_ && store_->value(QLatin1String(kSurveyKey), false).toBool(); }
void Remembered::setSurvey(bool on) {
    if (store_) store_->setValue(QLatin1String(kSurveyKey), on);
}

bool Remembered::showPoints() const { return store_ && store_->value(QLatin1String(kShowPointsKey), false).toBool(); }
void Remembered::setShowPoints(bool on) {
    if (store_) store_->setValue(QLatin1String(kShowPointsKey), on);
}

QString Remembered::archiveIndex() const {
    return store_ ? store_->value(QLatin1String(kArchiveIndexKey)).toString() : QString();
}
void Remembered::setArchiveIndex(const QString& path) {
    if (store_) store_->setValue(QLatin1String(kArchiveIndexKey), path);
}

// Each entry is stored as the list [PL1, PL2, CRD]; an entry of another shape (from a
// damaged or foreign store) is passed over.
QList<RecentDrawing> Remembered::recent() const {
    QList<RecentDrawing> out;
    if (!store_) return out;
    for (const QVariant& v : store_->value(QLatin1String(kRecentKey)).toList()) {
        const QStringList parts = v.toStringList();
        // An entry must have exactly three parts and a PL1 path, and reading stops adding at
        // kRecentMax even if the store holds more.
        if (parts.size() == 3 && !parts[0].isEmpty() && out.size() < kRecentMax)
            out.append(RecentDrawing{parts[0], parts[1], parts[2]});
    }
    return out;
}

void Remembered::addRecent(const RecentDrawing& d) {
    // The list is rebuilt from recent(), so any entries it passed over are dropped from the store
    // by this write.
    if (!store_ || d.pl1.isEmpty()) return;
    QVariantList stored;
    for (const RecentDrawing& e : withRecent(recent(), d)) stored.append(QStringList{e.pl1, e.pl2, e.crd});
    store_->setValue(QLatin1String(kRecentKey), stored);
}

PlotChoices Remembered::plotChoices() const {
    PlotChoices c;
    if (!store_) return c;
    const QString paper = store_->value(QLatin1String(kPlotPaperKey)).toString();
    // A paper is taken only if it matches one of namedPapers() exactly; otherwise the default
    // sheet paper stays.
    for (const Paper& p : namedPapers())
        if (paper == QString::fromStdString(p.name)) c.paper = paper;
    const QString orientation = store_->value(QLatin1String(kPlotOrientationKey)).toString();
    // The position of a word in kOrientationWords is used as the Orientation value here and as the
    // index on writing, so the two orders must agree.
    for (int i = 0; i < 3; ++i)
        if (orientation == QLatin1String(kOrientationWords[i])) c.orientation = static_cast<Orientation>(i);
    const QString scale = store_->value(QLatin1String(kPlotScaleKey)).toString().trimmed();
    // Any non-empty scale text is kept unchecked; plotRequestOf reports one it cannot read.
    if (!scale.isEmpty()) c.scale = scale;
    // Anything other than "whole", including a missing key, means the current view.
    c.wholeDrawing = store_->value(QLatin1String(kPlotContentKey)).toString() == QLatin1String(kWholeDrawingWord);
    c.color = store_->value(QLatin1String(kPlotColorKey), false).toBool();
    c.tile = store_->value(QLatin1String(kPlotTileKey), false).toBool();
    bool ok = false;
    const int dpi = store_->value(QLatin1String(kPlotDpiKey)).toInt(&ok);
    // A value that is not a number, or outside 10 to 2400, keeps the default resolution.
    if (ok && dpi >= kPlotDpiMin && dpi <= kPlotDpiMax) c.dpi = dpi;
    std::string unused;
    const std::string pens = store_->value(QLatin1String(kPlotPensKey)).toString().toStdString();
    // The parse error is thrown away: pen text that does not parse keeps the default widths.
    if (const std::optional<PenWidths> p = parsePenWidths(pens, unused)) c.pens = *p;
    return c;
}

void Remembered::setPlotChoices(const PlotChoices& c) {
    if (!store_) return;
    store_->setValue(QLatin1String(kPlotPaperKey), c.paper);
    // The orientation and content are written as words, the same ones plotChoices reads back.
    store_->setValue(QLatin1String(kPlotOrientationKey), QLatin1String(kOrientationWords[int(c.orientation)]));
    store_->setValue(QLatin1String(kPlotScaleKey), c.scale);
    store_->setValue(QLatin1String(kPlotContentKey),
                     QLatin1String(c.wholeDrawing ? kWholeDrawingWord : kCurrentViewWord));
    store_->setValue(QLatin1String(kPlotColorKey), c.color);
    store_->setValue(QLatin1String(kPlotTileKey), c.tile);
    store_->setValue(QLatin1String(kPlotDpiKey), c.dpi);
    store_->setValue(QLatin1String(kPlotPensKey), QString::fromStdString(penWidthsText(c.pens)));
}

double Remembered::gisAccuracy() const {
    const double fallback = gis::GisOptions{}.accuracyMetres;
    if (!store_) return fallback;
    bool ok = false;
    const double m = store_->value(QLatin1String(kGisAccuracyKey)).toDouble(&ok);
    // Only values above 0 and up to 1000 metres are taken; for example 0 or 5000 gives the
    // GisOptions default.
    return ok && m > 0 && m <= 1000 ? m : fallback;
}

void Remembered::setGisAccuracy(double metres) {
    if (store_) store_->setValue(QLatin1String(kGisAccuracyKey), metres);
}

QString Remembered::drawingCrs(const QString& pl1Path) const {
    return store_ && !pl1Path.isEmpty() ? store_->value(drawingCrsKey(pl1Path)).toString() : QString();
}

void Remembered::setDrawingCrs(const QString& pl1Path, const QString& crs) {
    if (!store_ || pl1Path.isEmpty()) return;
    // An empty system removes the key, so drawingCrs gives empty again rather than a stored empty
    // string.
    if (crs.isEmpty()) store_->remove(drawingCrsKey(pl1Path));
    else store_->setValue(drawingCrsKey(pl1Path), crs);
}

}  // namespace dl
