// The window's look: the two colour palettes, the monospace font and the style sheet
// that dresses every widget from a palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace dl {

struct Palette {
    QColor bg;       // window background
    QColor panel;    // header, side panel, footer
    QColor panel2;   // buttons, hovered layer row, drop-zone frame, progress strip
    QColor line;     // region and button borders
    QColor ink;      // text, every stroke of the drawing, highlighted values, progress fill
    QColor dim;      // secondary text
    QColor amber;    // the accent
    QColor sheet;    // behind the drawing
    QColor grid;     // grid lines of the drawing
    QColor chip;     // pen chip and drop-zone frame borders
    QColor chipfg;   // pen chip text
    QColor btnbg;    // primary button
    QColor btnfg;
    QColor btnbg2;   // primary button under the pointer
};

const Palette& lightPalette();
const Palette& darkPalette();

// The system's appearance preference as its palette shows it: dark when the window
// colour is darker than the text drawn on it.
bool prefersDark(const QPalette& system);

QString styleSheet(const Palette& p);

// Registers the bundled IBM Plex Mono faces once; safe to call again.
void loadBundledFonts();

// The family list tried in order: the bundled face, two common coding faces, the
// system's own monospace font, then any monospace font.
QStringList monoFamilies();

// The window font at a pixel size and weight, with letter spacing in em.
QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal, double letterSpacingEm = 0);

}  // namespace dl
