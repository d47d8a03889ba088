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

    // A stretch of the page being painted, painted apart (on any thread, while the page's
    // own painter waits) on a device of the page's size, and set into the page by
    // append(). It begins in the page's own initial state and its clip, whatever the
    // content before it set, and is deflated as it is painted.
    class Part {
    public:
        explicit Part(PdfFile& file);
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;
        QPaintDevice& device();

    private:
        friend class PdfFile;
        struct Parts;
        std::unique_ptr<Parts> parts_;
    };
    // Sets a part, its painter ended, into the page after what the page holds so far; the
    // page's own painting goes on after it as before. Parts may be appended from any thread.
    void append(const Part& part);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dl
