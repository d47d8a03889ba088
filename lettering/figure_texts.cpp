// The figures that are mostly lettering: two title blocks and six standard notes.
//
// Both title blocks are 8 wide and 2 high about the origin, in three columns: a box
// for the embossed seal on the left, the firm's and the signer's particulars in the
// middle, and the fields that the drafter fills in by hand on the right. Heavy rules
// are drawn as two lines 0.02 apart.
//
// The notes are left-aligned lines of lettering, one text per line.
#include "lettering/symbol_parts.h"

namespace dl::sym {
namespace {

constexpr double kLeft = -4, kRight = 4, kBottom = -1, kTop = 1;
// The x of the seal divider and of the field divider; the middle column between them is 3.6 wide
// and centred on -0.4.
constexpr double kSealRight = -2.2, kFieldsLeft = 1.4;

void addFrame(std::vector<SymPrim>& p) {
    addOutline(p, {{kLeft, kBottom}, {kRight, kBottom}, {kRight, kTop}, {kLeft, kTop}});
    p.push_back(line(kLeft, kTop + 0.02, kRight, kTop + 0.02));  // the top edge is heavy
}

// A 1.5 square leaving 0.15 to the frame's left and bottom edges and to the seal divider at -2.2,
// with room above it for the seal label.
void addSealBox(std::vector<SymPrim>& p) {
    addOutline(p, {{-3.85, -0.85}, {-2.35, -0.85}, {-2.35, 0.65}, {-3.85, 0.65}});
}

// A text centred across the middle column, baseline at y.
SymPrim middleText(double y, double h, std::string_view s) {
    // cx = (-2.2 + 1.4) / 2 = -0.4; passing y + h / 2 as the centre puts the baseline at y, so y
    // 0.62 and h 0.12 centre the label at 0.68.
    const double cx = (kSealRight + kFieldsLeft) / 2;
    return centredLabel(cx, y + h / 2, h, std::string(s));
}

}  // namespace

SymbolEntry titleBlockTITLE() {
    std::vector<SymPrim> p;
    addFrame(p);
    // Heavy column dividers and the heavy rule between the firm and the surveyor.
    for (double x : {kSealRight, kSealRight + 0.02, kFieldsLeft, kFieldsLeft + 0.02}) p.push_back(line(x, kBottom, x, kTop));
    // The heavy rule runs from -2.18, the inner line of the doubled seal divider, to 1.4, the
    // first line of the field divider, so it never crosses either.
    for (double y : {0.05, 0.03}) p.push_back(line(kSealRight + 0.02, y, kFieldsLeft, y));

    // Seal column.
    p.push_back(text(-3.9, 0.86, 0.08, "SEAL:"));
    p.push_back(line(kLeft, 0.8, kSealRight, 0.8));
    addSealBox(p);

    // Middle column: the firm above, the surveyor below a signature rule.
    p.push_back(middleText(0.62, 0.12, Firm::name));
    p.push_back(middleText(0.42, 0.08, Firm::street));
    p.push_back(middleText(0.24, 0.08, std::string(Firm::phone) + "   " + std::string(Firm::fax)));
    // Signature rule from -1.9 to 1.1, 3 wide and centred on -0.4 like the middle texts.
    p.push_back(line(-1.9, -0.3, 1.1, -0.3));
    p.push_back(middleText(-0.46, 0.1, Firm::surveyor));
    p.push_back(middleText(-0.62, 0.08, Firm::surveyorTitle));
    p.push_back(middleText(-0.76, 0.08, Firm::surveyorReg));
    p.push_back(middleText(-0.93, 0.1, Firm::state));

    // Field column: eight rows, each a label and a rule to write on.
    constexpr std::string_view labels[] = {"COUNTY:", "CITY:", "G.M.D.:", "STATE:", "JOB NO:", "DWN BY:", "DATE:", "SCALE:"};
    for (int i = 0; i < 8; ++i) {
        // Rows are 0.25 high counting down from the top: row 0 starts at 1 and row 7 at -0.75, so
        // the eighth row ends on the bottom edge at -1.
        const double rowTop = kTop - 0.25 * i;
        // Row 0's top is the frame's own top edge, so row rules start at the second row, beginning
        // at 1.42 to meet the doubled divider's outer line.
        if (i > 0) p.push_back(line(kFieldsLeft + 0.02, rowTop, kRight, rowTop));
        p.push_back(text(1.5, rowTop - 0.16, 0.08, std::string(labels[i])));
        // The writing rule lies 0.02 below the label's baseline and ends 0.1 short of the right
        // edge.
        p.push_back(line(2.3, rowTop - 0.18, 3.9, rowTop - 0.18));
    }
    return {"TITLE", std::move(p)};
}

SymbolEntry titleBlockTB() {
    // h is the lettering height for most texts in this block; the firm's name and the state use
    // 0.1.
    const double h = 0.076981;
    std::vector<SymPrim> p;
    addFrame(p);
    // Unlike TITLE, TB has single column dividers and no heavy rule in the middle column.
    p.push_back(line(kSealRight, kBottom, kSealRight, kTop));
    p.push_back(line(kFieldsLeft, kBottom, kFieldsLeft, kTop));

    p.push_back(text(-3.9, 0.86, h, "Seal:"));
    addSealBox(p);

    // Middle column: the firm above, the engineer below.
    p.push_back(middleText(0.8, 0.1, Firm::name));
    p.push_back(middleText(0.62, h, Firm::street));
    p.push_back(middleText(0.46, h, Firm::city));
    p.push_back(middleText(0.3, h, Firm::phone));
    p.push_back(middleText(0.14, h, Firm::fax));
    p.push_back(line(kSealRight, 0, kFieldsLeft, 0));
    p.push_back(middleText(-0.22, h, Firm::engineer));
    p.push_back(middleText(-0.4, h, Firm::engineerTitle));
    p.push_back(middleText(-0.58, h, Firm::engineerReg));
    p.push_back(middleText(-0.86, 0.1, Firm::state));

    // Field column: four rows of two cells, each a label over a rule to write on.
    for (double y : {0.5, 0.0, -0.5}) p.push_back(line(kFieldsLeft, y, kRight, y));
    p.push_back(line(2.7, kBottom, 2.7, kTop));
    constexpr std::string_view labels[] = {"COUNTY", "CITY", "G.M.D.", "STATE", "SCALE", "DATE", "DR. BY", "JOB NO."};
    for (int i = 0; i < 8; ++i) {
        // Even i takes the left cell and odd i the right, while i / 2 picks the row: i 5 gives the
        // right cell with its top at 1 - 0.5 × 2 = 0, labelled DATE.
        const double cellLeft = i % 2 ? 2.7 : kFieldsLeft, cellRight = cellLeft + 1.3;
        const double cellTop = kTop - 0.5 * (i / 2);
        p.push_back(text(cellLeft + 0.06, cellTop - 0.13, h, std::string(labels[i])));
        // Each cell's rule sits 0.4 below its top, 0.1 above the row's bottom, and is inset 0.08
        // from both sides.
        p.push_back(line(cellLeft + 0.08, cellTop - 0.4, cellRight - 0.08, cellTop - 0.4));
    }
    return {"TB", std::move(p)};
}

SymbolEntry noteACCCS() {
    std::vector<SymPrim> p;
    // The third argument, (2.62 + 2.41) / 22 ≈ 0.2286, splits the span from 2.62 down to -2.41
    // into 22 equal steps, one for each gap between the 23 lines below.
    addTextLines(p, -3.34, 2.62, (2.62 + 2.41) / 22, 0.1,
                 {"EROSION AND SEDIMENT CONTROL ACKNOWLEDGEMENT",
                  "THE UNDERSIGNED OWNER, OR THE OWNER'S AGENT, ACKNOWLEDGES HAVING READ",
                  "THE EROSION, SEDIMENTATION AND POLLUTION CONTROL MEASURES SHOWN ON",
                  "THIS PLAN AND ACCEPTS RESPONSIBILITY FOR INSTALLING AND MAINTAINING",
                  "THEM UNTIL THE SITE HAS BEEN FINALLY STABILIZED.",
                  "1. PERIMETER CONTROLS SHALL BE IN PLACE BEFORE ANY LAND IS DISTURBED.",
                  "2. ALL MEASURES SHALL BE INSPECTED AT LEAST ONCE EVERY SEVEN DAYS",
                  "   AND AFTER EVERY STORM OF ONE-HALF INCH OF RAIN OR MORE.",
                  "3. SEDIMENT SHALL BE REMOVED FROM BARRIERS AND TRAPS WHEN HALF FULL.",
                  "4. AREAS LEFT DISTURBED AND IDLE FOR MORE THAN FOURTEEN DAYS SHALL",
                  "   RECEIVE TEMPORARY SEEDING OR MULCH.",
                  "5. FURTHER MEASURES SHALL BE ADDED WHERE THOSE SHOWN PROVE UNABLE",
                  "   TO KEEP SEDIMENT ON THE SITE.",
                  "6. NO SEDIMENT SHALL LEAVE THE SITE OR REACH ANY STREAM, DITCH OR",
                  "   STORM DRAIN.",
                  "7. THE PERSON NAMED BELOW SHALL BE REACHABLE AT ALL TIMES WHILE",
                  "   CONSTRUCTION IS UNDER WAY.",
                  "SIGNATURE: ______________________________",
                  "DATE: ______________",
                  "PRINTED NAME: ___________________________",
                  "TITLE: __________________________________",
                  "24-HOUR CONTACT: ________________________",
                  "TELEPHONE: ______________________________"});
    return {"ACCCS", std::move(p)};
}

SymbolEntry noteNPDES() {
    std::vector<SymPrim> p;
    p.push_back(text(-2.38, 1.48, 0.1, "STORMWATER PERMIT CERTIFICATION"));
    addTextLines(p, -2.38, 1.28, 0.16, 0.08,
                 {"THE DESIGN PROFESSIONAL WHOSE SEAL APPEARS ON THIS SHEET CERTIFIES",
                  "THAT THIS PLAN WAS PREPARED AFTER AN INSPECTION OF THE SITE, AND THAT",
                  "THE EROSION, SEDIMENTATION AND POLLUTION CONTROL MEASURES SHOWN",
                  "FORM A COMPLETE SYSTEM OF BEST MANAGEMENT PRACTICES FOR THE WORK",
                  "DESCRIBED. THE PERMITTEE SHALL INSTALL AND MAINTAIN THESE MEASURES",
                  "AS THE GENERAL PERMIT FOR STORMWATER DISCHARGES FROM CONSTRUCTION",
                  "ACTIVITY REQUIRES, INCLUDING ITS INSPECTION, SAMPLING AND RECORD",
                  "KEEPING, UNTIL A NOTICE OF TERMINATION HAS BEEN FILED FOR THE SITE.",
                  "PERMIT NO. ____________________"});
    p.push_back(text(-2.38, -0.3, 0.1, "ACKNOWLEDGED:"));
    // The signature blank is 0.56 below ACKNOWLEDGED, leaving room to sign, and its caption 0.22
    // lower.
    p.push_back(text(-2.38, -0.86, 0.1, "______________________________"));
    p.push_back(text(-2.38, -1.08, 0.1, "PERMITTEE OR AUTHORIZED AGENT"));
    return {"NPDES", std::move(p)};
}

SymbolEntry noteNPDES_B() {
    std::vector<SymPrim> p;
    addTextLines(p, -2.29, 0.84, 0.16, 0.08,
                 {"PLAN PREPARER: I CERTIFY THAT I AM A QUALIFIED DESIGN PROFESSIONAL",
                  "AND THAT THIS PLAN WAS PREPARED BY ME, OR UNDER MY DIRECT",
                  "SUPERVISION, TO MEET THE REQUIREMENTS OF THE GENERAL PERMIT FOR",
                  "STORMWATER DISCHARGES FROM CONSTRUCTION ACTIVITY."});
    // The four certification lines end at 0.84 - 3 × 0.16 = 0.36 at that spacing; the signature
    // blank follows 0.24 lower.
    p.push_back(text(-2.29, 0.12, 0.08, "__________________________________"));
    p.push_back(text(-2.29, -0.07, 0.08, "PLAN PREPARER                   DATE"));
    return {"NPDES-B", std::move(p)};
}

SymbolEntry noteASB() {
    std::vector<SymPrim> p;
    addTextLines(p, -3.8, 0.21, 0.22, 0.12,
                 {"NOTE: WHEN CONSTRUCTION IS COMPLETE, AN AS-BUILT SURVEY OF THE STORM",
                  "DRAIN SYSTEM, SHOWING PIPE SIZES, INVERTS AND STRUCTURE LOCATIONS,",
                  "SHALL BE SUBMITTED TO THE CITY ENGINEER BEFORE THE FINAL INSPECTION."},
                 't');
    return {"NOTE_ASB", std::move(p)};
}

SymbolEntry noteDET() {
    std::vector<SymPrim> p;
    // As in noteACCCS, (0.57 + 0.32) / 4 ≈ 0.2225 splits the span from 0.57 down to -0.32 into one
    // step per gap between the five lines.
    addTextLines(p, -3.29, 0.57, (0.57 + 0.32) / 4, 0.12,
                 {"NOTE: ALL STORMWATER DETENTION AND EROSION CONTROL FACILITIES",
                  "SHALL BE INSTALLED BEFORE ANY OTHER LAND-DISTURBING ACTIVITY",
                  "BEGINS, AND SHALL BE MAINTAINED BY THE OWNER UNTIL THE SITE IS",
                  "PERMANENTLY STABILIZED. SEDIMENT THAT COLLECTS IN THE DETENTION",
                  "POND SHALL BE REMOVED BEFORE THE FINAL INSPECTION."},
                 't');
    return {"NOTE_DET", std::move(p)};
}

SymbolEntry noteACCPW7() {
    std::vector<SymPrim> p;
    // The quotation marks open the first line and close the last, so the five lines read as one
    // quoted passage.
    addTextLines(p, -3.72, 0.39, 0.25, 0.14,
                 {"\"DETENTION AND EROSION CONTROL FACILITIES SHALL BE IN",
                  "PLACE AND WORKING BEFORE OTHER GRADING BEGINS. THE OWNER",
                  "SHALL INSPECT AND MAINTAIN THEM UNTIL THE SITE IS STABLE,",
                  "AND SHALL CLEAN SEDIMENT FROM THE DETENTION POND BEFORE",
                  "THE FINAL INSPECTION.\""});
    return {"ACCPW-7", std::move(p)};
}

}  // namespace dl::sym
