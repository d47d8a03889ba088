#include "archive/manifest.h"

#include <charconv>

#include "core/text.h"

namespace dl {
namespace {

constexpr const char* kHeader = "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256";
constexpr std::size_t kColumns = 10;

// One line a row: control characters in a message (a verifier may quote the bytes of a
// damaged file) are written as spaces.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

std::string sizeText(const InputFacts& f) { return f.size ? std::to_string(*f.size) : ""; }

// The fields of one CSV line (quotes as RFC 4180 has them); none when a quote is left open.
std::optional<std::vector<std::string>> fieldsOf(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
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
    if (!n || sha.size() != 64) return std::nullopt;
    return InputFacts{n, sha};
}

}  // namespace

std::string manifestCsv(const std::vector<ManifestRow>& rows) {
    std::string out = std::string(kHeader) + "\n";
    for (const ManifestRow& r : rows)
        out += csvField(oneLine(r.path)) + "," + r.status + "," + std::to_string(r.entities) + "," + csvField(oneLine(r.issue)) + "," +
               sizeText(r.pl1) + "," + r.pl1.sha256 + "," + sizeText(r.pl2) + "," + r.pl2.sha256 + "," + sizeText(r.crd) +
               "," + r.crd.sha256 + "\n";
    return out;
}

std::vector<ManifestRow> parseManifest(std::string_view csv) {
    std::vector<ManifestRow> rows;
    while (!csv.empty()) {
        const std::size_t end = csv.find('\n');
        const std::string_view line = csv.substr(0, end);
        csv = end == std::string_view::npos ? std::string_view() : csv.substr(end + 1);
        const auto f = fieldsOf(line);
        if (!f || f->size() != kColumns || line == kHeader) continue;
        const auto entities = number((*f)[2]);
        const auto pl1 = factsOf((*f)[4], (*f)[5]), pl2 = factsOf((*f)[6], (*f)[7]), crd = factsOf((*f)[8], (*f)[9]);
        if (!entities || !pl1 || !pl2 || !crd) continue;
        rows.push_back(ManifestRow{(*f)[0], (*f)[1], std::size_t(*entities), (*f)[3], *pl1, *pl2, *crd});
    }
    return rows;
}

}  // namespace dl
