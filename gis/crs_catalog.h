// The coordinate systems a drawing can be given, found by name or code in PROJ's
// database: the projected systems of EPSG (state plane zones, UTM and the rest), each
// with the unit of its coordinates, and the drawing's own local (assumed) coordinates.
//
// A drawing is in feet, so only a system in US survey feet or international feet can be
// its own; the two differ by 2 parts in a million, and which of them the survey used is
// the user's choice, never guessed. Systems in other units are listed, marked unusable,
// so that a search by name still shows why the zone the user thought of is not offered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dl::gis {

enum class CrsUnit { UsSurveyFoot, InternationalFoot, Metre, Degree, Other };

struct CrsEntry {
    std::string code;    // "EPSG:2239"; empty for local (assumed) coordinates
    std::string name;    // "NAD83 / Georgia East (ftUS)"
    std::string area;    // where it is used, as PROJ names it
    CrsUnit unit = CrsUnit::Other;
    bool local() const { return code.empty(); }
    // Whether a drawing (in feet) can be in this system.
    bool usableForDrawing() const;
};

// "US survey ft", "ft", "m", "degrees", "other units"; local coordinates are in the
// drawing's own feet.
std::string unitLabel(const CrsEntry& e);

// The entry of local (assumed) coordinates: no system, the drawing's own numbers.
CrsEntry localEntry();

// The listing of PROJ's database, read once when made.
class CrsCatalog {
public:
    CrsCatalog();
    std::size_t size() const { return entries_.size(); }
    // The entries whose code or name holds every word of the query (any letter case), a
    // code given exactly first, at most `limit`; each with its unit. An empty query gives
    // the local entry alone. "local" and "assumed" find the local entry too.
    std::vector<CrsEntry> search(const std::string& query, std::size_t limit = 200) const;

private:
    std::vector<CrsEntry> entries_;   // units not yet looked up
};

}  // namespace dl::gis
