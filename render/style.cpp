/*
 * Supplies the window's look: two fixed palettes, a test for a dark system preference, the bundled
 * monospace faces with their fallback family list, and a style sheet made by filling named
 * placeholders in a template with one palette's colours. styleSheet calls monoFont to name the
 * tooltip family, so the bundled faces are found only if loadBundledFonts has registered them by
 * then; otherwise a later family in the list is named.
 */
#include "render/style.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

// Resources of a static library are registered by name from outside any namespace.
static void registerFontResources() { Q_INIT_RESOURCE(fonts); }

namespace dl {
namespace {
// Takes 0xRRGGBB; the QRgb constructor ignores the alpha byte, which is zero here, and gives an
// opaque colour.
QColor rgb(unsigned v) { return QColor(QRgb(v)); }
}  // namespace

const Palette& lightPalette() {
    // The fourteen values fill Palette's fields in declaration order, bg through btnbg2, so
    // reordering the struct's fields would reassign colours; the function-local static is built on
    // the first call only.
    static const Palette p{
        rgb(0xffffff), rgb(0xffffff), rgb(0xf2f2f2), rgb(0x111111), rgb(0x111111),
        rgb(0x777777), rgb(0x111111), rgb(0xffffff), rgb(0xececec), rgb(0x999999),
        rgb(0x555555), rgb(0x111111), rgb(0xffffff), rgb(0x000000),
    };
    return p;
}

const Palette& darkPalette() {
    // The same field order as the light palette; as there, ink and amber hold the same colour.
    static const Palette p{
        rgb(0x101215), rgb(0x14171b), rgb(0x1e2329), rgb(0x3a4048), rgb(0xe6e9ec),
        rgb(0x8a929c), rgb(0xe6e9ec), rgb(0x101215), rgb(0x1c2026), rgb(0x5a626c),
        rgb(0xaab2bc), rgb(0xe6e9ec), rgb(0x101215), rgb(0xffffff),
    };
    return p;
}

bool prefersDark(const QPalette& system) {
    // Compares HSL lightness on a 0 to 255 scale: a window at 30 under text at 230 counts as dark,
    // and equal lightness counts as light.
    return system.color(QPalette::Window).lightness() < system.color(QPalette::WindowText).lightness();
}

namespace {

// `fg` drawn at `opacity` over `bg`: how a disabled control, drawn at 40 %, looks.
QString over(const QColor& bg, const QColor& fg, double opacity) {
    // Each channel is interpolated linearly and rounded: a background of 255 and a foreground of 0
    // at 0.4 give qRound(255 - 255 * 0.4) = 153; name() returns the #rrggbb form the sheet
    // expects.
    auto mix = [&](int b, int f) { return qRound(b + (f - b) * opacity); };
    return QColor(mix(bg.red(), fg.red()), mix(bg.green(), fg.green()), mix(bg.blue(), fg.blue())).name();
}

// Fonts are set on the widgets themselves (the sheet cannot express letter spacing);
// the sheet holds colours, borders and padding, and the font of tooltips, which are
// windows of their own that take only the sheet from the widget they describe. Keyboard
// focus is marked by the window's focus ring (focus_ring.h), not here: a thicker border
// would change the control, and shows nothing where its background is the accent; the
// sheet only turns off the base style's own focus frame ("outline: none").
const char* const kSheet = R"(
QWidget#main { background: {bg}; color: {ink}; }
QWidget#header { background: {panel}; border-bottom: 1px solid {line}; }
QWidget#side { background: {panel}; border-right: 1px solid {line}; }
QWidget#footer { background: {panel}; border-top: 1px solid {line}; }
QWidget#stage { background: {sheet}; }
QWidget#layerList, QScrollArea#layerScroll { background: {panel}; border: none; }
QLabel { color: {ink}; background: transparent; }
QLabel[role="dim"], QLabel#heading, QLabel#logoSub, QLabel#footerText { color: {dim}; }
QLabel#logo, QLabel#coord { color: {amber}; }
QWidget#msg, QWidget#parcelCount { color: {dim}; }
QWidget#layerName, QWidget#archiveIndexName { color: {ink}; }
QToolTip {
  background: {panel}; color: {ink}; border: 1px solid {line}; padding: 3px 6px;
  font-family: "{mono}"; font-size: 12px;
}

QPushButton, QCheckBox[button="true"] {
  background: {panel2}; color: {ink}; border: 1px solid {line}; border-radius: 2px; padding: 6px 12px;
  outline: none;
}
QCheckBox[button="true"] { spacing: 6px; }
QPushButton:hover, QCheckBox[button="true"]:hover { border-color: {amber}; color: {amber}; }
QPushButton:disabled {
  background: {panel2Disabled}; color: {dimDisabled}; border-color: {lineDisabled};
}
QPushButton[small="true"] { padding: 3px 8px; }
QCheckBox[button="true"][small="true"] { padding: 0px 8px; }
QPushButton[active="true"] { border-color: {amber}; color: {amber}; }
QPushButton[primary="true"] { background: {btnbg}; border-color: {btnbg}; color: {btnfg}; }
QPushButton[primary="true"]:hover { background: {btnbg2}; color: {btnfg}; }
QPushButton[primary="true"]:disabled {
  background: {btnbgDisabled}; color: {dimDisabled}; border-color: {lineDisabled};
}
QPushButton[link="true"] { background: transparent; color: {dim}; }
QPushButton[link="true"]:hover { color: {amber}; border-color: {amber}; }

QCheckBox { color: {ink}; background: transparent; outline: none; }
QCheckBox::indicator {
  width: 9px; height: 9px; border: 1px solid {ink}; border-radius: 1px; background: {panel}; padding: 1px;
}
QCheckBox::indicator:checked { background: {ink}; background-clip: content; }

QWidget#layerRow { border-radius: 2px; background: transparent; }
QWidget#layerRow:hover { background: {panel2}; }
QLabel#chip { border: 1px solid {chip}; color: {chipfg}; }
QWidget#stats { background: {panel}; border-top: 1px solid {line}; }

QWidget#prog { background: {panel2}; }
QWidget#progFill { background: {ink}; }

QWidget#drop { background: transparent; }
QFrame#dropFrame { background: {panel2}; border: 1px dashed {chip}; border-radius: 3px; }
QFrame#dropFrame QLabel { color: {dim}; }
QFrame#dropFrame QLabel#dropFirst { color: {ink}; }
QFrame#dropFrame[dragOver="true"] { border-color: {amber}; }
QFrame#dropFrame[dragOver="true"] QLabel, QFrame#dropFrame[dragOver="true"] QLabel#dropFirst { color: {amber}; }

QWidget#surveyPanel, QWidget#archivePanel { background: {panel}; border-left: 1px solid {line}; }
QSplitter#surveySplit::handle { background: {line}; }
QTableView, QListView {
  background: {panel}; color: {ink}; border: none; gridline-color: {panel2};
  selection-background-color: {panel2}; selection-color: {amber}; outline: none;
}
QHeaderView { background: {panel}; }
QHeaderView::section {
  background: {panel}; color: {dim}; border: none; border-bottom: 1px solid {line}; padding: 2px 6px;
}
QTableCornerButton::section { background: {panel}; border: none; }
QLineEdit, QAbstractSpinBox, QPlainTextEdit {
  background: {bg}; color: {ink}; border: 1px solid {line}; border-radius: 2px; padding: 3px 6px;
  selection-background-color: {ink}; selection-color: {bg};
}
QFrame#findBar { background: {panel}; border: 1px solid {line}; border-radius: 3px; }

QScrollBar:vertical { background: {panel}; width: 8px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: {panel2}; border: 1px solid {line}; border-radius: 2px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QScrollBar:horizontal { background: {panel}; height: 8px; margin: 0; border: none; }
QScrollBar::handle:horizontal { background: {panel2}; border: 1px solid {line}; border-radius: 2px; min-width: 24px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: none; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

}  // namespace

QString styleSheet(const Palette& p) {
    // Placeholders are whole {name} tokens; the braces around rule bodies never match one, because
    // every key has a name between its braces.
    QString s = QString::fromLatin1(kSheet);
    // Each key is matched together with its closing brace, so {panel2} does not match inside
    // {panel2Disabled}, nor {btnbg} inside {btnbg2}; the order of the entries does not matter. The
    // four disabled colours are 40 % of a colour over the panel.
    const std::pair<const char*, QString> values[] = {
        {"{panel2Disabled}", over(p.panel, p.panel2, 0.4)},
        {"{btnbgDisabled}", over(p.panel, p.btnbg, 0.4)},
        {"{dimDisabled}", over(p.panel, p.dim, 0.4)},
        {"{lineDisabled}", over(p.panel, p.line, 0.4)},
        {"{bg}", p.bg.name()},         {"{panel}", p.panel.name()},   {"{panel2}", p.panel2.name()},
        {"{line}", p.line.name()},     {"{ink}", p.ink.name()},       {"{dim}", p.dim.name()},
        {"{amber}", p.amber.name()},   {"{sheet}", p.sheet.name()},   {"{grid}", p.grid.name()},
        {"{chip}", p.chip.name()},     {"{chipfg}", p.chipfg.name()}, {"{btnbg}", p.btnbg.name()},
        {"{btnfg}", p.btnfg.name()},   {"{btnbg2}", p.btnbg2.name()},
        // The sheet names one family: the first of the list that the system has.
        {"{mono}", QFontInfo(monoFont(12)).family()},
    };
    // replace changes every occurrence, so one placeholder may serve many rules.
    for (const auto& [key, value] : values) s.replace(QLatin1String(key), value);
    return s;
}

void loadBundledFonts() {
    // The lambda runs on the first call only; C++ makes concurrent first calls wait for that
    // single initialisation, and later calls only read the flag.
    static const bool loaded = [] {
        // The resource must be registered before the :/fonts paths below resolve. The ids that
        // addApplicationFont returns are discarded; if a face does not load, font matching moves
        // on to the next family in monoFamilies.
        registerFontResources();
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/IBMPlexMono-Regular-latin.woff"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/IBMPlexMono-Bold-latin.woff"));
        return true;
    }();
    (void)loaded;
}

QStringList monoFamilies() {
    // Order is priority, because QFont tries the families from first to last. The system's fixed
    // font is asked for on each call, so it follows the running platform.
    return {QStringLiteral("IBM Plex Mono"), QStringLiteral("Cascadia Mono"),
            QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("Consolas"),
            QStringLiteral("monospace")};
}

QFont monoFont(int pixelSize, QFont::Weight weight, double letterSpacingEm) {
    QFont f;
    // setFamilies gives Qt the whole fallback list; the Monospace style hint covers a system that
    // has none of these families.
    f.setFamilies(monoFamilies());
    f.setStyleHint(QFont::Monospace);
    // A pixel size rather than a point size, so the size does not depend on the screen's
    // points-per-inch setting.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // Spacing arrives in em and becomes absolute pixels: 0.1 em at 12 px adds 1.2 px after each
    // character. Zero leaves Qt's default spacing untouched.
    if (letterSpacingEm != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacingEm * pixelSize);
    return f;
}

}  // namespace dl
