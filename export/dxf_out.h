// The growing text of a DXF file, written group by group.
//
// Every group is "{code}\n{value}\n". A large drawing's text runs to tens of megabytes,
// so groups are formatted through a raw pointer into a small scratch block, which is
// appended to the text whenever it fills up: the text's reserved memory is touched once,
// by those appends, and never zero-filled first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "export/dxf_number.h"

namespace dl {

// A text value as written: "^" becomes the degree code "%%d", every character outside
// 0x20..0x7E is dropped. Writes at most 3 x s.size() characters at `out`; returns the end.
char* writeDxfText(char* out, std::string_view s);

class DxfOut {
public:
    // Writes into `s` (appending), reserving `expected` characters up front.
    DxfOut(std::string& s, std::size_t expected);
    // Appends what is still in the scratch block; call once, after the last group.
    void finish() { flush(); }

    // Literal group text, written as is: raw("0\nLINE\n").
    template <std::size_t N>
    void raw(const char (&t)[N]) {
        room(N);
        p_ = std::copy_n(t, N - 1, p_);
    }
    // A group whose value is known to be clean already (layer names, keywords).
    template <std::size_t N>
    void raw(const char (&code)[N], std::string_view value) {
        room(N + value.size() + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = std::copy_n(value.data(), value.size(), p_);
        *p_++ = '\n';
    }
    // A text value, cleaned (writeDxfText).
    template <std::size_t N>
    void str(const char (&code)[N], std::string_view value) {
        room(N + 3 * value.size() + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = writeDxfText(p_, value);
        *p_++ = '\n';
    }
    // A number value (export/dxf_number.h).
    template <std::size_t N>
    void num(const char (&code)[N], double v) {
        room(N + kMaxDxfNumberChars + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = writeDxfNumber(p_, v);
        *p_++ = '\n';
    }
    // A point of the plane: groups 10/20 with a zero 30, or 11/21/31 for a second point.
    void point(double x, double y) {
        num("10", x);
        num("20", y);
        raw("30\n0\n");
    }
    void endPoint(double x, double y) {
        num("11", x);
        num("21", y);
        raw("31\n0\n");
    }

private:
    static constexpr std::size_t kScratch = 1 << 16;

    void flush() {
        s_.append(scratch_.get(), p_);
        p_ = scratch_.get();
    }
    // Makes room for k more characters; a value longer than the scratch block (a huge
    // text) gets a larger block.
    void room(std::size_t k) {
        if (static_cast<std::size_t>(scratch_.get() + cap_ - p_) >= k) return;
        grow(k);
    }
    void grow(std::size_t k);

    std::string& s_;
    std::unique_ptr<char[]> scratch_;
    std::size_t cap_ = kScratch;
    char* p_;
};

}  // namespace dl
