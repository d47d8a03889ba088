// Stroke lettering onto a QPainter: the path sink that drawStrokeText draws into. The
// painter is set up by the caller (transform, pen, and no brush, so that drawing the
// path strokes it); the text becomes one path, stroked once with the painter's pen.
#pragma once

#include <QPainter>
#include <QPainterPath>

#include "lettering/stroke_font.h"

namespace dl {

class QtPathSink final : public PathSink {
public:
    explicit QtPathSink(QPainter& painter) : painter_(painter) {}
    void moveTo(double x, double y) override { path_.moveTo(x, y); }
    void lineTo(double x, double y) override { path_.lineTo(x, y); }
    void stroke() override {
        if (!path_.isEmpty()) painter_.drawPath(path_);
        path_.clear();   // keeps its storage for the next text
    }

private:
    QPainter& painter_;
    QPainterPath path_;
};

}  // namespace dl
