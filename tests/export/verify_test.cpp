/*
 * Tests checkDXF, the DXF text verifier, on hand-written texts, on writer output and on randomly
 * damaged writer output, and tests printable, which escapes text from files for printing.
 * issuesText flattens the issues into "line: message" lines so a whole expected report compares as
 * one string. The case tables thereby also pin the order of issues, such as the odd line count
 * before the walk's issues and the structure and EOF checks after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>

#include "export/dxf.h"
#include "export/verify.h"
#include "tools/convert/printable.h"

namespace dl {
namespace {

// An empty list gives the empty string, which is how the clean cases below write "no issues".
std::string issuesText(const std::vector<DxfIssue>& issues) {
    std::string s;
    for (const DxfIssue& i : issues) s += std::to_string(i.line) + ": " + i.msg + "\n";
    return s;
}

// A balanced text around some groups of the ENTITIES section.
std::string wrap(const std::string& groups) { return "0\nSECTION\n2\nENTITIES\n" + groups + "0\nENDSEC\n0\nEOF\n"; }

TEST(DxfVerifier, Cases) {
    const struct {
        const char* what;
        std::string text;
        const char* issues;
    } cases[] = {
        {"empty text", "", ""},
        {"end marker without a final line feed", "0\nSECTION\n0\nENDSEC\n0\nEOF", ""},
        {"odd line count comes first", "0\nSECTION\n10\n1e-7\n0\nENDSEC\n0\nEOF\n0\n",
         "9: odd line count\n4: bad number 10=1e-7\n"},
        {"exponent form, NaN and infinity are bad numbers",
         wrap("0\nLINE\n10\n1e-7\n20\nNaN\n11\n-Infinity\n21\n1.5e+21\n"),
         "8: bad number 10=1e-7\n10: bad number 20=NaN\n12: bad number 11=-Infinity\n"
         "14: bad number 21=1.5e+21\n"},
        {"plain number forms", wrap("0\nLINE\n10\n.5\n20\n5.\n11\n -0.25 \n21\n007\n"), ""},
        {"a plus sign and a lone point are not numbers", wrap("0\nLINE\n10\n+1\n20\n.\n30\n-\n"),
         "8: bad number 10=+1\n10: bad number 20=.\n12: bad number 30=-\n"},
        {"the quoted value is cut to 20 characters", wrap("0\nLINE\n10\n123456789012345678901234x\n"),
         "8: bad number 10=12345678901234567890\n"},
        {"integers", wrap("0\nPOLYLINE\n66\n 1 \n70\n-2\n71\n1.0\n62\nx\n0\nSEQEND\n"),
         "12: bad int 71\n14: bad int 62\n"},
        {"sizes", wrap("0\nTEXT\n40\n0\n0\nCIRCLE\n40\n-2\n0\nARC\n40\n0.0e5x\n0\nTEXT\n40\n0.001\n"),
         "8: TEXT zero size\n12: CIRCLE zero size\n16: bad number 40=0.0e5x\n16: ARC zero size\n"},
        {"size 0 of a style is no issue", "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n40\n0\n0\nENDTAB\n0\nEOF\n", ""},
        {"insert scales", wrap("0\nINSERT\n41\n0\n42\n-0\n41\n-2\n42\n1e-400\n"),
         "8: INSERT zero scale\n10: INSERT zero scale\n14: bad number 42=1e-400\n14: INSERT zero scale\n"},
        {"carriage returns", "0\r\nSECTION\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n",
         "2: non-ascii value\n4: non-ascii value\n6: non-ascii value\n"},
        {"a value outside printable ASCII", wrap("0\nTEXT\n1\nCAF\xC3\x89\n40\n1\n"), "8: non-ascii value\n"},
        {"cut off after a section opens", "0\nSECTION\n", "2: unbalanced structure\n2: missing EOF\n"},
        {"unclosed polyline", wrap("0\nPOLYLINE\n0\nVERTEX\n"), "12: unbalanced structure\n"},
        {"first line not a group code", "HELLO WORLD, THIS IS NOT DXF\n0\n0\nSECTION\n",
         "1: bad group code HELLO WORLD, THIS IS\n4: missing EOF\n"},
        {"a bad code stops the walk", "0\nSECTION\n1.5\nx\n10\n1e9\n",
         "3: bad group code 1.5\n6: unbalanced structure\n6: missing EOF\n"},
        {"code with blanks and a negative code", "  0 \nSECTION\n-5\n\xFF\n0\nENDSEC\n0\nEOF\n", "4: non-ascii value\n"},
        {"EOF with surrounding blanks", "0\nSECTION\n0\nENDSEC\n0\n EOF \n", ""},
        {"an empty second-to-last line skips the end test", "0\nSECTION\n0\nENDSEC\n999\n\nx\n", "7: odd line count\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(issuesText(checkDXF(c.text)), c.issues) << c.what;
}

TEST(DxfVerifier, WalkStopsOnceMoreThanEightIssuesAreFound) {
    std::string groups = "0\nLINE\n";
    for (int i = 0; i < 20; ++i) groups += "10\nx\n";
    const auto issues = checkDXF(wrap(groups));
    ASSERT_EQ(issues.size(), 10u);   // nine from the walk, then the open section
    EXPECT_EQ(issues[8].line, 24u);
    EXPECT_EQ(issues[9].msg, "unbalanced structure");
}

TEST(DxfVerifier, WriterOutputWithATinyCoordinateIsReportedAtItsLine) {
    const std::string text = toDXF({Entity{1, Line{1e-7, 5, 1, 1, 'A', std::nullopt}}}, {});
    const auto issues = checkDXF(text);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].msg, "bad number 10=1e-7");
    // The reported line is the value line itself.
    std::size_t line = 1;
    // Counting line feeds from 1, up to and including the one just before the value, gives the
    // value's 1-based line.
    for (std::size_t i = 0; i < text.find("\n1e-7\n") + 1; ++i) line += text[i] == '\n';
    EXPECT_EQ(issues[0].line, line);
}

// Damaged texts: cut anywhere, bytes overwritten anywhere. The verifier never reads past
// the text (the sanitizers watch) and reports only lines that exist.
TEST(DxfVerifier, DamagedTextsAreReportedWithinTheText) {
    // Forty lines on layers 1 to 3 and forty texts make a long writer output to damage.
    std::vector<Entity> ents;
    for (int i = 0; i < 40; ++i) {
        ents.push_back(Entity{i % 3 + 1, Line{i * 1.25, -i * 0.5, 1e5 / (i + 1), 7, 'D', std::nullopt}});
        ents.push_back(Entity{2, Text{"N 45^30", 0.5 + i, i * 3.0, 2, 0.3, 5, 't'}});
    }
    const std::string good = toDXF(ents, {});
    // A fixed seed makes the 3000 damaged texts the same on every run.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        // The cut keeps anywhere from none to all of the text, so both the empty text and the
        // whole text can occur.
        std::string t = good.substr(0, rng() % (good.size() + 1));
        // Zero to three random bytes are overwritten; the empty check comes first because t.size()
        // is the modulus.
        for (int k = rng() % 4; k > 0 && !t.empty(); --k) t[rng() % t.size()] = static_cast<char>(rng());
        // Each line feed ends a line, and a nonempty tail without one counts as one more line. So
        // a text of 0, a line feed and EOF has two lines, the highest number an issue may carry.
        std::size_t lines = std::count(t.begin(), t.end(), '\n') + (!t.empty() && t.back() != '\n');
        for (const DxfIssue& i : checkDXF(t)) {
            ASSERT_GE(i.line, 1u);
            ASSERT_LE(i.line, lines);
        }
    }
}

// What the command line prints of text from files: nothing a terminal would take as a
// command, and nothing that breaks a line of tab-separated fields.
TEST(PrintableText, EscapesEveryControlAndKeepsEveryCharacter) {
    // Controls become \x and two lowercase hex digits, except tab and return, which get \t and \r.
    // C1 controls are escaped byte by byte whether or not they form UTF-8. In the cut-short case,
    // the lead byte E2 is kept while the lone 82, a C1 byte, is escaped.
    const struct {
        const char* what;
        std::string_view in;
        const char* out;
    } cases[] = {
        {"plain text", "LOT 7 N 86^58'48\" W", "LOT 7 N 86^58'48\" W"},
        {"tab, return, line feed, escape, DEL", "a\tb\rc\nd\x1b[2Je\x7f", "a\\tb\\rc\\x0ad\\x1b[2Je\\x7f"},
        {"letters beyond ASCII kept", "CAF\xC3\x89 \xE2\x82\xAC 50\xC2\xB0", "CAF\xC3\x89 \xE2\x82\xAC 50\xC2\xB0"},
        {"C1 controls in UTF-8", "a\xC2\x9B" "2Jb\xC2\x85", "a\\xc2\\x9b2Jb\\xc2\\x85"},
        {"C1 bytes outside UTF-8", "a\x9B" "2J\x80", "a\\x9b2J\\x80"},
        {"other bytes outside UTF-8 kept", "\xE9t\xE9", "\xE9t\xE9"},
        {"a sequence cut short", "\xE2\x82", "\xE2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace dl
