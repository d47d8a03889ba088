// What the window lays over the painted drawing: the find bar's box round its text, the
// surveyed points with their numbers, and the measuring chain with its lengths. The
// drawing under them is the scene's (render/paint.h); these belong to the window alone.
#pragma once

#include <optional>
#include <string>

#include <QPainter>

#include "render/paint.h"
#include "viewer/viewer_state.h"

namespace dl {

// Whether `paintOverlays` has anything to lay over the drawing.
bool hasOverlays(const ViewerState& s);

// Lays the overlays over a W x H stage that shows the state's view, and returns the zoom
// label's text, or none when no drawing is open (the label keeps its text). The
// painter's state is as it was when this returns.
std::optional<std::string> paintOverlays(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H);

// The whole stage: the drawing in the state's view and turn, then the overlays; returns
// what `paintOverlays` returns.
std::optional<std::string> paint(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H,
                                 const PaintOptions& options = {});

// The viewport of a W x H stage showing the state's view and turn.
inline Viewport stageViewport(const ViewerState& s, double W, double H) { return Viewport{s.view, s.rotQ, W, H}; }

}  // namespace dl
