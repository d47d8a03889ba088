#include "archive/manifest.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"

namespace dl {
namespace {

constexpr std::string_view kHeaderBefore = "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256";
constexpr std::string_view kHeaderWithoutGis =
    "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,skipped,cut,options";
constexpr std::string_view kHeader =
    "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,skipped,cut,options,crs,"
    "operation,accuracy";
constexpr std::size_t kColumnsBefore = 10, kColumnsWithoutGis = 13, kColumns = 16;

// Messages stay on one line (a verifier may quote the bytes of a damaged file): control
// characters are written as spaces. Paths are written exactly, quoted when they must be.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

std::string sizeText(const InputFacts& f) { return f.size ? std::to_string(*f.size) : ""; }

// The fields of the CSV record at the start of `csv` (quotes as RFC 4180 has them: a
// quoted field may hold commas, quotes and line breaks), and `csv` moved past it. A line
// break ends the record as "\n" or "\r\n". None when a quote is left open.
std::optional<std::vector<std::string>> nextRecord(std::string_view& csv) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    std::size_t i = 0;
    for (; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < csv.size() && csv[i + 1] == '"') fields.back() += '"', ++i;
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            ++i;
            break;
        } else {
            fields.back() += c;
        }
    }
    csv = csv.substr(std::min(i + 1, csv.size()));
    if (quoted) return std::nullopt;
    return fields;
}

std::optional<std::uint64_t> number(const std::string& s) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<InputFacts> factsOf(const std::string& size, const std::string& sha) {
    if (size.empty() && sha.empty()) return InputFacts{};
    const auto n = number(size);
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (!n || sha.size() != 64 || !std::all_of(sha.begin(), sha.end(), hex)) return std::nullopt;
    return InputFacts{n, sha};
}

std::optional<bool> yesNo(const std::string& s) {
    if (s == "yes") return true;
    if (s == "no") return false;
    return std::nullopt;
}

// A row of either layout; none when a field does not read.
std::optional<ManifestRow> rowOf(const std::vector<std::string>& f) {
    if (f.size() != kColumns && f.size() != kColumnsWithoutGis && f.size() != kColumnsBefore) return std::nullopt;
    const auto entities = number(f[2]);
    const auto pl1 = factsOf(f[4], f[5]), pl2 = factsOf(f[6], f[7]), crd = factsOf(f[8], f[9]);
    if (!entities || !pl1 || !pl2 || !crd) return std::nullopt;
    ManifestRow row{f[0], f[1], std::size_t(*entities), f[3], *pl1, *pl2, *crd, 0, false, "", "", "", ""};
    if (f.size() >= kColumnsWithoutGis) {
        const auto skipped = number(f[10]);
        const auto cut = yesNo(f[11]);
        if (!skipped || !cut) return std::nullopt;
        row.skipped = static_cast<long long>(*skipped);
        row.cut = *cut;
        row.options = f[12];
    }
    if (f.size() == kColumns) {
        row.crs = f[13];
        row.operation = f[14];
        row.accuracy = f[15];
    }
    return row;
}

}  // namespace

std::string manifestOptions(Toggles toggles) {
    if (toggles.stitchOn && toggles.sheetOn) return "stitch sheet";
    return toggles.stitchOn ? "stitch" : toggles.sheetOn ? "sheet" : "";
}

std::string manifestCsv(const std::vector<ManifestRow>& rows) {
    std::string out = std::string(kHeader) + "\n";
    for (const ManifestRow& r : rows)
        out += csvField(r.path) + "," + csvField(oneLine(r.status)) + "," + std::to_string(r.entities) + "," + csvField(oneLine(r.issue)) +
               "," + sizeText(r.pl1) + "," + r.pl1.sha256 + "," + sizeText(r.pl2) + "," + r.pl2.sha256 + "," +
               sizeText(r.crd) + "," + r.crd.sha256 + "," + std::to_string(r.skipped) + "," + (r.cut ? "yes" : "no") +
               "," + csvField(oneLine(r.options)) + "," + csvField(oneLine(r.crs)) + "," + csvField(oneLine(r.operation)) +
               "," + csvField(oneLine(r.accuracy)) + "\n";
    return out;
}

bool isManifest(std::string_view csv) {
    std::string_view first = csv.substr(0, csv.find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    return first == kHeader || first == kHeaderWithoutGis || first == kHeaderBefore;
}

std::vector<ManifestRow> parseManifest(std::string_view csv) {
    std::vector<ManifestRow> rows;
    while (!csv.empty()) {
        const auto fields = nextRecord(csv);
        if (!fields) continue;
        if (auto row = rowOf(*fields)) rows.push_back(std::move(*row));   // the header reads as no row
    }
    return rows;
}

}  // namespace dl
