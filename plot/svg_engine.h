// An SVG file of one page, painted through QPainter by the plot's own vector engine: each
// shape is written as it comes, as a path in the page's user units, within a group that
// carries its pen and fill (a new group only where those change); invisible text for
// search is kept as text elements.
#pragma once

#include <memory>

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

namespace dl {

class SvgFile {
public:
    // A page `widthIn` x `heightIn` inches of `dpi` user units to the inch.
    SvgFile(double widthIn, double heightIn, int dpi, const QString& title, const QString& description);
    ~SvgFile();
    SvgFile(const SvgFile&) = delete;
    SvgFile& operator=(const SvgFile&) = delete;

    // What a painter paints the page on; the file is complete once the painter has ended.
    QPaintDevice& device();
    // The file, once painted (empty before).
    QByteArray bytes() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dl
