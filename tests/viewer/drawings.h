// Drawing files for the window's tests, written with the fixture writer.
//
// JOB is a small drawing whose contents depend on what accompanies its PL1:
//   layer 3 "ROAD" (pen 3): an 'l' line, and an 'L' line between points 7 and 8, which
//                           only a CRD file supplies;
//   layer 5 (no definition): an 'N' character, and a 'D' text whose string is in the PL2.
// PL1 alone: 2 entities (line, text); the 'D' text and the 'L' line are skipped.
// With the PL2: 3 entities. With the CRD points as well: 4.
#pragma once

// The fixture writer first: it names a parameter `slots`, which Qt defines as a macro.
#include "tools/dev/fixture/fixture.h"

#include <QByteArray>
#include <QString>

#include "viewer/qt_bytes.h"

namespace dl::test {

inline QByteArray qbytes(const fx::Buf& b) { return toQByteArray(b); }

inline QByteArray jobPl1() {
    fx::Pl1Builder b;
    b.layerDef("3,ROAD,3,D,x");
    b.add(3, fx::lineRec(1000, 2000, 0.5f, 40));
    b.add(5, fx::charRec(1010, 2010, 2.0f, 'A'));
    b.add(3, fx::refLineRec(7, 8));
    b.add(5, fx::textRec(0, 2.0f, 0, 1020, 2020, 0));
    return qbytes(b.build());
}

inline QByteArray jobPl2() {
    fx::Pl2Builder pool;
    pool.addString("LOT 7");
    return qbytes(pool.b);
}

inline QByteArray crdPoints78() {
    return qbytes(fx::crdFile({{"    7", 2100, 1100, 0, "IP"}, {"    8", 2150, 1180, 0, "IP"}}));
}

// A PL1 whose last record has a two-byte body ending on the file's last byte: the one
// file the record store cannot read at all.
inline QByteArray damagedPl1() {
    fx::Pl1Builder b;
    for (int i = 0; i < 18; ++i) b.add(1, fx::lineRec(i, i, 0, 1));
    b.add(1, fx::plainRec('t', 0)).add(1, fx::plainRec('P', 0)).bytes(fx::Buf{0, 1, 0, 0, 49, 40});
    return qbytes(b.build());
}

}  // namespace dl::test
