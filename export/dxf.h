// The DXF writer: a drawing's assembled entity list and layer table as the text of an
// ASCII DXF file in the old, minimal style (no HEADER section, no handles, no subclass
// markers): a comment, TABLES (line types, text styles, layers), BLOCKS when symbols are
// placed, ENTITIES and the end marker.
//
// Every group is two lines, the code and the value, each ended by a line feed only.
// The text holds printable ASCII and line feeds and nothing else, so it is its own
// UTF-8 encoding.
//
// The writer's parts: numbers (dxf_number.h), the text buffer (dxf_out.h), the groups of
// each entity kind (dxf_emit.h), the sections (dxf_sections.h: tables, blocks,
// entities) and the document (dxf.cpp).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model.h"
#include "export/dxf_number.h"   // dxfNumber: numbers as the values carry them

namespace dl {

// The complete DXF text of these entities (in list order) with the layer table of their
// model. A pure function: no clock, no files, no state. Entities that dxfLeavesOut names
// are dropped first: they appear nowhere in the text, layer table included.
std::string toDXF(const std::vector<Entity>& ents, const std::map<int, LayerDef>& layers);

// Whether toDXF leaves an entity out: an arc whose radius, start or end angle is not a
// finite number (in degrees too: radians x 180 overflows beyond some 10^306 radians), a
// text whose height is not. Only damaged records give such values; no reader can place
// them, and the window draws nothing for them either.
bool dxfLeavesOut(const Entity& e);

// An angle in degrees as written (text and insert rotations): as computed within
// +-10^6 degrees (10^6 itself included), brought into [0, 360) by whole turns beyond.
double dxfAngle(double deg);

// An arc's start and end in degrees (a1 and a2 x 180 / pi) as written: as computed while
// both lie within +-10^6 degrees; otherwise the start brought into [0, 360) and the end
// placed after it by the arc's sweep d2 - d1 (a whole turn when that is 360 or more,
// else the sweep brought into [0, 360)).
struct DxfArcAngles {
    double start, end;
};
DxfArcAngles dxfArcAngles(double d1, double d2);

// A text value: "^" becomes the degree code "%%d", then every character outside
// 0x20..0x7E is dropped (core strings are Latin-1, one byte per character).
std::string dxfText(std::string_view s);

// The DXF layer name of a layer number: a three-character zero-filled number, "_" and
// the cleaned layer name (e.g. 007_ROAD_EDGE, 0-5_LAYER_-5); "SHEET" for the sheet layer.
std::string dxfLayerName(int layer, const std::map<int, LayerDef>& layers);

// Pen number -> AutoCAD colour index (1->2, 2->6, 3->1, 4->4, 5->3, 6->5, 7->8, 8->7;
// anything else 7) and line type letter -> DXF line type name (anything unknown is
// CONTINUOUS).
int penToAci(double pen);
const char* lineTypeName(std::string_view lt);

}  // namespace dl
