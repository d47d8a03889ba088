// Matching what the user types against the drawing's texts and the surveyed points: the
// find bar's hits and the box each one is outlined with, and the point list's search.
// Plain functions over the entity list and the point records; no widgets.
//
// Drawing texts are Latin-1 bytes in which '^' stands for the degree sign; the user types
// UTF-8. Both sides are compared as shown: a caret and a degree sign are the same
// character, and letters match whatever their case.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawn_texts.h"
#include "core/model.h"
#include "core/pool.h"

namespace dl {

constexpr double kFindMinTextPx = 8;    // a hit shown shorter than this is zoomed in on,
constexpr double kFindZoomTextPx = 16;  // until it is this tall;
constexpr double kFindFitShare = 0.5;   // one whose box does not fit the stage is zoomed out on
                                        // until it takes this share of the stage's shorter side

// Whether the stored text holds the typed query; never for an empty query, nor for one
// with a character that Latin-1 has not (no drawing text can hold it).
bool textHolds(std::string_view stored, std::string_view queryUtf8);

// The lettering of `list` (its texts and the lettering of its library figures, as
// letteringOf lists it) that holds the query, in list order. Texts that are never drawn
// (no finite height or anchor) are passed over.
std::vector<PlacedText> findTexts(const std::vector<Entity>& list, std::string_view queryUtf8);

// The box round a text as it is drawn, with a margin: its corners in world feet, counter-
// clockwise from the one below the start of the baseline, turned and slanted with it.
std::array<Pt, 4> textBox(const Text& t);

// The scale (pixels per foot) to show a hit at on a W x H stage: `k` when the text can be
// read there and its box fits; the scale at which it is kFindZoomTextPx tall when it would
// be shorter than kFindMinTextPx; and when its box would not fit on the stage (the view
// zoomed in on a small text before), the scale at which the box takes kFindFitShare of the
// stage's shorter side, though never less than kFindMinTextPx tall.
double findScale(const Text& t, double k, double W, double H);

// The find bar's count: "2 of 5" (`at` counts from 0), "no match", or "" without a query.
std::string hitCountText(std::size_t at, std::size_t count, bool hasQuery);

// The point list's search: every point for a blank query; otherwise a point whose number
// is the query (spaces round it aside), or whose description holds it.
bool pointMatches(const SurveyPoint& p, std::string_view queryUtf8);

}  // namespace dl
