/*
 * Reads and writes tables of pen widths as text. parsePenWidths cuts the text at newlines, drops
 * whatever follows '#', and splits each line into words. lineFault then checks the words against
 * the pens already set, and the width is written over the default; the first faulty line ends the
 * parse. penWidthsText writes every pen back in order.
 */
#include "plot/pens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/decimals.h"

namespace dl {
namespace {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // '\r' counts as blank, so lines ending in CRLF still split into two words.
    const auto blank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t' || line[k] == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(i)) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(i)) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<double> number(std::string_view w) {
    double v = 0;
    // from_chars takes no leading '+' or spaces, and the end check rejects trailing text such as
    // "0.5mm"; "inf" and "nan" parse but fail the isfinite test.
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Why a line's words are not a pen and its width; empty when they are.
std::string lineFault(const std::vector<std::string_view>& w, const std::array<bool, kPens>& given) {
    if (w.size() != 2) return "expected a pen and a width in mm, such as \"3 0.50\"";
    const std::optional<double> pen = number(w[0]);
    // "3.0" passes as pen 3, while "2.5" fails the whole-number test.
    if (!pen || *pen != std::floor(*pen) || *pen < 1 || *pen > kPens)
        return "pen \"" + std::string(w[0]) + "\" is not a whole number from 1 to 8";
    const std::optional<double> mm = number(w[1]);
    if (!mm || *mm < kLeastPenMm || *mm > kWidestPenMm)
        return "width \"" + std::string(w[1]) + "\" is not a number of mm from 0.13 to 10";
    if (given[std::size_t(*pen) - 1]) return "pen " + std::string(w[0]) + " is given twice";
    return {};
}

}  // namespace

double PenWidths::of(double pen) const {
    const int p = pen >= 1 && pen <= kPens && pen == std::floor(pen) ? int(pen) : 7;
    // A width set in the table below the least pen is raised to it here.
    return std::max(kLeastPenMm, mm[std::size_t(p) - 1]);
}

std::optional<PenWidths> parsePenWidths(std::string_view text, std::string& error) {
    PenWidths table;
    std::array<bool, kPens> given{};
    int lineNo = 0;
    // The lineNo test makes an empty text one blank line, which gives the default table; a final
    // newline adds no extra line.
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        if (const std::string fault = lineFault(w, given); !fault.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + fault;
            return std::nullopt;
        }
        // Both words have already passed lineFault, so each number holds a value.
        const std::size_t pen = std::size_t(*number(w[0])) - 1;
        given[pen] = true;
        table.mm[pen] = *number(w[1]);
    }
    return table;
}

std::string penWidthsText(const PenWidths& p) {
    std::string out;
    for (int i = 0; i < kPens; ++i) out += std::to_string(i + 1) + " " + plainDecimal(p.mm[std::size_t(i)]) + "\n";
    return out;
}

}  // namespace dl
