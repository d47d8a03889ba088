// A PDF file of pages, painted through QPainter by the plot's own vector engine. Each
// page's content is written as it is painted, in steps of half a device unit (the page stands on
// its top-left corner, y downwards, as on every other surface), and deflated a
// megabyte at a time into streams of the page. Text for search is real text in the
// standard Courier face, set invisible over the drawn lettering and stretched to its width.
#pragma once

#include <memory>

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

namespace dl {

class PdfFile {
public:
    // Pages of `dpi` device units to the inch.
    PdfFile(int dpi, const QString& title, const QString& creator);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // What a painter paints the pages on; the file is complete once the painter has ended.
    QPaintDevice& device();
    // The size of the first page, `widthIn` x `heightIn` inches, before a painter begins.
    void setFirstPage(double widthIn, double heightIn);
    // Ends the page being painted and begins the next, `widthIn` x `heightIn` inches.
    void newPage(double widthIn, double heightIn);
    // The file, once painted (empty before).
    QByteArray bytes() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dl
