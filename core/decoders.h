// The record decoders, one per type letter, named by what they decode. Each takes a
// payload whose length the walk's dispatch table (record_walk.cpp) has checked, adds
// entities to the walk or counts the record under a reason. Internal to the model builder.
#pragma once

#include "core/record_walk.h"

namespace dl {

// Feet: a line between two numbered points ('L'), or the chord of a three-point arc
// ('A'), this long or longer counts as a bad point reference.
constexpr double kMaxRefSpan = 2000;

// Lines and polylines (decode_lines.cpp).
void decodeAzimuthLine(Walk& w, int layer, Payload pl);   // 'l': from a point along an azimuth, arrowhead optional
void decodePointLine(Walk& w, int layer, Payload pl);     // 'L': between two numbered points
void decodeSpline(Walk& w, int layer, Payload pl);        // 'V': a smooth curve through a pool vertex array

// Texts (decode_texts.cpp).
void decodeChar(Walk& w, int layer, Payload pl);          // 'N': one character held in the record
void decodePoolText(Walk& w, int layer, Payload pl);      // 'D': a string from the pool
void decodePoolChar(Walk& w, int layer, Payload pl);      // 'C': one character from the pool

// Arcs (decode_arcs.cpp).
void decodeCentreArc(Walk& w, int layer, Payload pl);     // 'c': centre, radius and two azimuths
void decodeThreePointArc(Walk& w, int layer, Payload pl); // 'A': through three numbered points

// Symbols, figures and scale-bar anchors (decode_symbols.cpp).
void decodeSymbol(Walk& w, int layer, Payload pl);        // 'S': a numbered symbol
void decodeFigure(Walk& w, int layer, Payload pl);        // 'I': a named figure of the library
void decodeScaleAnchor(Walk& w, int layer, Payload pl);   // 'G': where a graphic scale bar goes

}  // namespace dl
