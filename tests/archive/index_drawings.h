// Drawings for the tests of the archive index, built with the fixture writer and written
// as files by index-test-drawings for the command-line test.
#pragma once

#include "tests/export/test_drawings.h"

namespace dl::test {

// Texts as surveyors write them, punctuation and all (a caret for the degree sign), beside
// look-alikes that share their letters and digits but not their punctuation
// (kPunctuatedTexts), on a road line near N 5000 E 3000.
DrawingBytes punctuatedPlan();
extern const char* const kPunctuatedTexts[];
extern const int kPunctuatedTextCount;

// A PL1 file without a single record: a drawing of nothing.
DrawingBytes emptyPlan();

}  // namespace dl::test
