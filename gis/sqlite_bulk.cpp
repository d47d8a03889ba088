#include "gis/sqlite_bulk.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/memory.h"
#include "gis/sqlite_handles.h"

namespace dl::gis {

void putBigEndian(unsigned char* at, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xFF);
}

namespace {

// ---- Numbers as the file stores them ----

std::uint64_t bigEndian(const unsigned char* at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | at[i];
    return v;
}

// A varint holds 7 bits in each of up to eight bytes, most significant first, the high
// bit set on every byte but the last; a ninth byte, when there is one, holds 8 bits whole,
// so that any 64-bit value fits (negative rowids take all nine).
int varintLength(std::uint64_t v) {
    if (v >> 56) return 9;
    int n = 1;
    while (v >>= 7) ++n;
    return n;
}

int putVarint(unsigned char* out, std::uint64_t v) {
    if (v >> 56) {
        out[8] = static_cast<unsigned char>(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i, v >>= 7) out[i] = static_cast<unsigned char>((v & 0x7F) | 0x80);
        return 9;
    }
    const int n = varintLength(v);
    for (int i = n - 1; i >= 0; --i, v >>= 7) out[i] = static_cast<unsigned char>((v & 0x7F) | (i == n - 1 ? 0 : 0x80));
    return n;
}

// The varint at `p`, bytes up to `end` (not past it); false when it runs past the end.
bool readVarint(const unsigned char* p, const unsigned char* end, std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return false;
        if (i == 8) {
            v = v << 8 | p[i];
            return true;
        }
        v = v << 7 | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) return true;
    }
    return true;
}

}  // namespace

// ---- Records ----

// Serial types: 0 NULL; 1 to 6 integers of 1, 2, 3, 4, 6 and 8 bytes, big-endian two's
// complement; 7 a big-endian IEEE double; 8 and 9 the integers 0 and 1 without a body;
// 12 + 2n a blob and 13 + 2n a text of n bytes.
void RecordWriter::column(std::uint64_t serialType, const void* body, std::size_t bytes) {
    if (serialType < 0x80) {
        types_.push_back(static_cast<unsigned char>(serialType));
    } else {
        unsigned char type[9];
        types_.insert(types_.end(), type, type + putVarint(type, serialType));
    }
    if (bytes) {
        const std::size_t at = body_.size();
        body_.resize(at + bytes);   // keeps its capacity from row to row
        std::memcpy(&body_[at], body, bytes);
    }
}

void RecordWriter::null() { column(0, nullptr, 0); }

void RecordWriter::integer(std::int64_t v) {
    if (smallConstants_ && (v == 0 || v == 1)) return column(8 + std::uint64_t(v), nullptr, 0);
    static constexpr int kBytes[] = {1, 2, 3, 4, 6, 8};
    for (int type = 1; type <= 6; ++type) {
        const int bytes = kBytes[type - 1];
        const std::int64_t limit = bytes == 8 ? 0 : std::int64_t(1) << (8 * bytes - 1);
        if (bytes == 8 || (v >= -limit && v < limit)) {
            unsigned char body[8];
            putBigEndian(body, std::uint64_t(v), bytes);
            return column(std::uint64_t(type), body, std::size_t(bytes));
        }
    }
}

void RecordWriter::real(double v) {
    if (std::isnan(v)) return null();
    unsigned char body[8];
    putBigEndian(body, std::bit_cast<std::uint64_t>(v), 8);
    column(7, body, 8);
}

void RecordWriter::text(std::string_view utf8) {
    column(13 + 2 * std::uint64_t(utf8.size()), utf8.data(), utf8.size());
}

void RecordWriter::blob(const void* data, std::size_t size) { column(12 + 2 * std::uint64_t(size), data, size); }

namespace {

// The record's header starts with its own size, that varint included.
std::size_t headerSize(std::size_t typeBytes) {
    int n = 1;
    while (varintLength(typeBytes + std::size_t(n)) > n) ++n;
    return typeBytes + std::size_t(n);
}

}  // namespace

std::size_t RecordWriter::size() const { return headerSize(types_.size()) + body_.size(); }

void RecordWriter::writeTo(unsigned char* out) const {
    out += putVarint(out, headerSize(types_.size()));
    if (!types_.empty()) std::memcpy(out, types_.data(), types_.size());
    if (!body_.empty()) std::memcpy(out + types_.size(), body_.data(), body_.size());
}

namespace {

// ---- B-tree pages ----
//
// A page of a table's b-tree starts with a header (8 bytes on a leaf, 12 on an interior
// page): the page's kind, the first free block (none here), the number of cells, where the
// cell content starts (0 standing for 65536), the fragmented free bytes (none here) and,
// on interior pages, the right-most child. The 2-byte offsets of the cells follow, in key
// order; the cells fill the page from its end.

constexpr unsigned char kLeaf = 0x0D, kInterior = 0x05;
constexpr std::size_t kSmallestCell = 4;   // SQLite counts any smaller cell as 4 bytes

class NodePage {
public:
    NodePage(std::size_t pageSize, unsigned char kind)
        : bytes_(pageSize), kind_(kind), header_(kind == kLeaf ? 8 : 12) {}

    void clear() { cells_ = 0, contentStart_ = bytes_.size(); }
    unsigned cells() const { return cells_; }
    bool fits(std::size_t cellBytes) const {
        return header_ + 2 * (cells_ + 1) + std::max(cellBytes, kSmallestCell) <= contentStart_;
    }
    // Where to write the next cell, of `cellBytes`; fits() said there is room.
    unsigned char* addCell(std::size_t cellBytes) {
        const std::size_t taken = std::max(cellBytes, kSmallestCell);
        contentStart_ -= taken;
        std::memset(&bytes_[contentStart_ + cellBytes], 0, taken - cellBytes);
        putBigEndian(&bytes_[header_ + 2 * cells_++], contentStart_, 2);
        return &bytes_[contentStart_];
    }
    // The page with its header; `rightChild` on interior pages. The space between the
    // offsets and the cells is zeroed, so that equal rows make equal files.
    const unsigned char* finish(std::uint32_t rightChild = 0) {
        unsigned char* p = bytes_.data();
        std::memset(p + header_ + 2 * cells_, 0, contentStart_ - header_ - 2 * cells_);
        std::memset(p, 0, header_);
        p[0] = kind_;
        putBigEndian(p + 3, cells_, 2);
        putBigEndian(p + 5, contentStart_, 2);   // 65536 wraps to 0, as the format wants
        if (kind_ == kInterior) putBigEndian(p + 8, rightChild, 4);
        return p;
    }

private:
    std::vector<unsigned char> bytes_;
    unsigned char kind_;
    std::size_t header_;
    unsigned cells_ = 0;
    std::size_t contentStart_ = bytes_.size();
};

// How much of a row's payload of `payload` bytes its leaf cell holds; the rest goes to
// overflow pages. All of it up to U - 35 bytes (U the usable page size); beyond, the
// least a cell keeps (M) plus what leaves the overflow pages full, unless that passes
// U - 35, when the cell keeps M alone.
std::size_t localPayload(std::size_t payload, std::size_t usable) {
    const std::size_t most = usable - 35;
    if (payload <= most) return payload;
    const std::size_t least = (usable - 12) * 32 / 255 - 23;
    const std::size_t k = least + (payload - least) % (usable - 4);
    return k <= most ? k : least;
}

// ---- The file ----

constexpr std::uint64_t kLockByte = 0x40000000;   // its page is never used: locks live there
constexpr std::uint32_t kMostPages = 1073741823;   // SQLite's largest database, in pages
constexpr std::size_t kChunkBytes = 2 << 20;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const unsigned char* p, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= std::size_t(w), at += std::uint64_t(w);
    }
    return true;
}

bool readAll(int fd, unsigned char* p, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= std::size_t(r), at += std::uint64_t(r);
    }
    return true;
}

// The pages appended to the file, in the order of their numbers, gathered in a chunk that
// goes out in one write when full. The first failure is kept and ends the writing.
class PageSink {
public:
    PageSink(int fd, std::size_t pageSize, std::uint32_t pages)
        : fd_(fd), pageSize_(pageSize), pages_(pages), chunkFirst_(pages + 1),
          lockPage_(std::uint32_t(kLockByte / pageSize + 1)) {
        const std::size_t bytes = std::max(kChunkBytes, pageSize);
        reserveMapped(chunk_, bytes, bytes);
        chunk_.resize(bytes);
    }

    std::uint32_t pages() const { return pages_; }
    const std::string& error() const { return error_; }

    // The number the next page appended gets.
    std::uint32_t nextNumber() const { return pages_ + 1 == lockPage_ ? pages_ + 2 : pages_ + 1; }

    // The next page, for the caller to fill whole; `number` is its number.
    unsigned char* appendPage(std::uint32_t& number) {
        if (pages_ + 1 == lockPage_) std::memset(slot(), 0, pageSize_);
        if (pages_ >= kMostPages && error_.empty()) error_ = "the database would grow past SQLite's largest size";
        unsigned char* p = slot();
        number = pages_;
        return p;
    }
    std::uint32_t append(const unsigned char* page) {
        std::uint32_t number;
        std::memcpy(appendPage(number), page, pageSize_);
        return number;
    }

    bool flush() {
        if (error_.empty() && used_ > 0 &&
            !writeAll(fd_, chunk_.data(), used_, std::uint64_t(chunkFirst_ - 1) * pageSize_))
            error_ = systemError("cannot write the database");
        chunkFirst_ = pages_ + 1, used_ = 0;
        return error_.empty();
    }

private:
    unsigned char* slot() {
        if (used_ == chunk_.size()) flush();
        unsigned char* p = chunk_.data() + used_;
        used_ += pageSize_, ++pages_;
        return p;
    }

    int fd_;
    std::size_t pageSize_;
    std::uint32_t pages_, chunkFirst_, lockPage_;
    std::vector<unsigned char> chunk_;
    std::size_t used_ = 0;
    std::string error_;
};

// What the loading needs of the database header (the first 100 bytes of page 1).
struct Header {
    unsigned char bytes[100];
    std::size_t pageSize = 0;
    std::uint32_t pages = 0;
    bool smallConstants = false;   // schema format 4
};

bool readHeader(int fd, Header& h, std::string& err) {
    struct stat st {};
    if (!readAll(fd, h.bytes, sizeof h.bytes, 0) || std::memcmp(h.bytes, "SQLite format 3", 16) != 0 ||
        fstat(fd, &st) != 0) {
        err = "the file is not an SQLite database";
        return false;
    }
    const std::uint64_t size = bigEndian(h.bytes + 16, 2);
    h.pageSize = size == 1 ? 65536 : std::size_t(size);
    h.pages = std::uint32_t(bigEndian(h.bytes + 28, 4));
    h.smallConstants = bigEndian(h.bytes + 44, 4) >= 4;
    if (h.bytes[18] == 2 || h.bytes[19] == 2) err = "the database is in WAL mode";
    else if (h.bytes[18] != 1 || h.bytes[19] != 1) err = "the database's file format is not one this writer knows";
    else if (h.pageSize < 512 || h.pageSize > 65536 || !std::has_single_bit(h.pageSize))
        err = "the database's page size is not valid";
    else if (h.bytes[20] != 0) err = "the database reserves bytes at the end of each page";
    else if (bigEndian(h.bytes + 52, 4) != 0) err = "the database has auto_vacuum on";
    else if (bigEndian(h.bytes + 56, 4) != 1) err = "the database's text encoding is not UTF-8";
    else if (bigEndian(h.bytes + 24, 4) != bigEndian(h.bytes + 92, 4) ||
             std::uint64_t(st.st_size) != std::uint64_t(h.pages) * h.pageSize)
        err = "the database's size does not match its header";
    return err.empty();
}

// The header of a database now `pages` long: the new size, and the change counter moved on
// (readers believe the size only while the counter equals the version-valid-for number).
void updateHeader(Header& h, std::uint32_t pages) {
    const std::uint32_t counter = std::uint32_t(bigEndian(h.bytes + 24, 4)) + 1;
    putBigEndian(h.bytes + 24, counter, 4);
    putBigEndian(h.bytes + 28, pages, 4);
    putBigEndian(h.bytes + 92, counter, 4);
}

// A root whose rows are to be replaced must be a table leaf, and none of its rows may
// have overflow pages, which would be left behind unused.
bool rootReplaceable(int fd, const Header& h, std::uint32_t root, const std::string& table, std::string& err) {
    std::vector<unsigned char> page(h.pageSize);
    if (root < 2 || root > h.pages || !readAll(fd, page.data(), page.size(), std::uint64_t(root - 1) * h.pageSize)) {
        err = "table \"" + table + "\" has no root page in the file";
        return false;
    }
    if (page[0] != kLeaf) {
        err = "table \"" + table + "\" " +
              (page[0] == kInterior ? "already holds more rows than one page" : "is not a table of rowids");
        return false;
    }
    const std::size_t cells = std::size_t(bigEndian(&page[3], 2));
    const unsigned char* end = page.data() + page.size();
    for (std::size_t i = 0; i < cells; ++i) {
        const std::size_t at = 8 + 2 * i + 2 <= page.size() ? std::size_t(bigEndian(&page[8 + 2 * i], 2)) : 0;
        std::uint64_t payload;
        if (at < 8 || at >= page.size() || !readVarint(page.data() + at, end, payload) || payload > h.pageSize - 35) {
            err = "table \"" + table + "\" holds a row too large to replace";
            return false;
        }
    }
    return true;
}

// ---- A table's tree ----

// A page of the level below and the largest rowid in it, which is the key of its cell
// in its parent.
struct Child {
    std::uint32_t page;
    std::int64_t lastRowid;
};

std::size_t interiorCellBytes(const Child& c) { return 4 + std::size_t(varintLength(std::uint64_t(c.lastRowid))); }

// How many children each node of the level above `level` takes: as many as fit, the last
// of each being the node's right-most child (it needs no cell); a last node of one child
// alone takes one more from its neighbour, so that no node is without cells.
std::vector<std::size_t> childrenPerNode(const std::vector<Child>& level, std::size_t pageSize) {
    const std::size_t room = pageSize - 12;
    std::vector<std::size_t> counts;
    std::size_t used = 0, count = 0;
    for (std::size_t i = 0; i < level.size(); ++i, ++count) {
        if (count == 0) continue;
        const std::size_t cost = interiorCellBytes(level[i - 1]) + 2;   // child i - 1 gets a cell
        if (used + cost > room) counts.push_back(count), used = 0, count = 0;
        else used += cost;
    }
    counts.push_back(count);
    if (counts.size() > 1 && counts.back() == 1) --counts[counts.size() - 2], ++counts.back();
    return counts;
}

// Builds one table: its leaves and interior pages appended through `sink`, its top node
// into `root`.
class TreeBuilder {
public:
    TreeBuilder(const Header& h, PageSink& sink)
        : usable_(h.pageSize), sink_(sink), record_(h.smallConstants), leaf_(h.pageSize, kLeaf),
          interior_(h.pageSize, kInterior) {}

    bool build(const BulkTable& table, std::vector<unsigned char>& root, std::string& err) {
        leaves_.clear();
        leaf_.clear();
        for (std::size_t i = 0; i < table.rows; ++i) {
            record_.clear();
            const std::int64_t rowid = table.row(i, record_);
            if (i > 0 && rowid <= lastRowid_) {
                err = "the rowids of table \"" + table.name + "\" do not increase at row " + std::to_string(i + 1);
                return false;
            }
            addRow(rowid);
            if (!sink_.error().empty()) break;
        }
        if (leaves_.empty()) {
            const unsigned char* page = leaf_.finish();
            root.assign(page, page + usable_);
        } else {
            leaves_.push_back({sink_.append(leaf_.finish()), lastRowid_});
            buildInteriorLevels(root);
        }
        err = sink_.error();
        return err.empty();
    }

private:
    // A leaf cell: the payload's size and the rowid as varints, then the payload, or its
    // first part and the number of the first overflow page.
    void addRow(std::int64_t rowid) {
        const std::size_t size = record_.size();
        const std::size_t local = localPayload(size, usable_);
        const bool spills = local < size;
        const std::size_t cellBytes =
            std::size_t(varintLength(size) + varintLength(std::uint64_t(rowid))) + local + (spills ? 4 : 0);
        if (!leaf_.fits(cellBytes)) {
            leaves_.push_back({sink_.append(leaf_.finish()), lastRowid_});
            leaf_.clear();
        }
        std::uint32_t overflow = 0;
        if (spills) {   // the payload is split: it is put together once, aside
            payload_.resize(size);
            record_.writeTo(payload_.data());
            overflow = writeOverflow(payload_.data() + local, size - local);
        }
        unsigned char* at = leaf_.addCell(cellBytes);
        at += putVarint(at, size);
        at += putVarint(at, std::uint64_t(rowid));
        if (spills) {
            std::memcpy(at, payload_.data(), local);
            putBigEndian(at + local, overflow, 4);
        } else {
            record_.writeTo(at);
        }
        lastRowid_ = rowid;
    }

    // The chain of overflow pages: each the number of the next (0 on the last), then
    // U - 4 bytes of the payload. Returns the first page's number.
    std::uint32_t writeOverflow(const unsigned char* rest, std::size_t bytes) {
        const std::size_t perPage = usable_ - 4;
        std::uint32_t first = 0;
        while (bytes > 0) {
            std::uint32_t number;
            unsigned char* page = sink_.appendPage(number);
            if (!first) first = number;
            const std::size_t n = std::min(bytes, perPage);
            putBigEndian(page, bytes > n ? sink_.nextNumber() : 0, 4);
            std::memcpy(page + 4, rest, n);
            std::memset(page + 4 + n, 0, perPage - n);
            rest += n, bytes -= n;
        }
        return first;
    }

    // Interior pages level by level, each cell a child's page number and its largest
    // rowid, until one node takes all: that one is the root.
    void buildInteriorLevels(std::vector<unsigned char>& root) {
        std::vector<Child> level = std::move(leaves_), above;
        for (;;) {
            const std::vector<std::size_t> counts = childrenPerNode(level, usable_);
            above.clear();
            std::size_t first = 0;
            for (const std::size_t n : counts) {
                interior_.clear();
                for (std::size_t i = first; i + 1 < first + n; ++i) {
                    unsigned char* at = interior_.addCell(interiorCellBytes(level[i]));
                    putBigEndian(at, level[i].page, 4);
                    putVarint(at + 4, std::uint64_t(level[i].lastRowid));
                }
                const Child& last = level[first + n - 1];
                const unsigned char* page = interior_.finish(last.page);
                if (counts.size() == 1) {
                    root.assign(page, page + usable_);
                    leaves_ = std::move(level);   // keeps its buffer for the next table
                    return;
                }
                above.push_back({sink_.append(page), last.lastRowid});
                first += n;
            }
            std::swap(level, above);
        }
    }

    std::size_t usable_;
    PageSink& sink_;
    RecordWriter record_;
    std::vector<unsigned char> payload_;
    NodePage leaf_, interior_;
    std::vector<Child> leaves_;
    std::int64_t lastRowid_ = 0;
};

// ---- Before closing: what SQLite knows of the tables ----

bool findRoots(sqlite3* db, const std::string& path, const std::vector<BulkTable>& tables,
               std::vector<std::uint32_t>& roots, std::string& err) {
    const char* file = sqlite3_db_filename(db, "main");
    std::error_code ec;
    if (!file || !*file || !std::filesystem::equivalent(path, file, ec)) {
        err = "the database open is not the file " + path;
        return false;
    }
    if (!sqlite3_get_autocommit(db)) {
        err = "the database has a transaction open";
        return false;
    }
    const Statement root =
        prepare(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    const Statement index =
        prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE");
    if (!root || !index) {
        err = sqlite3_errmsg(db);
        return false;
    }
    for (const BulkTable& t : tables) {
        for (sqlite3_stmt* s : {root.get(), index.get()}) {
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, t.name.c_str(), int(t.name.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(root.get()) != SQLITE_ROW) err = "there is no table \"" + t.name + "\"";
        else if (sqlite3_column_int64(root.get(), 0) <= 0) err = "table \"" + t.name + "\" keeps no rows of its own";
        else if (sqlite3_step(index.get()) == SQLITE_ROW) err = "table \"" + t.name + "\" has an index";
        if (!err.empty()) return false;
        roots.push_back(std::uint32_t(sqlite3_column_int64(root.get(), 0)));
        if (std::count(roots.begin(), roots.end(), roots.back()) > 1) {
            err = "table \"" + t.name + "\" is given twice";
            return false;
        }
    }
    return true;
}

// sqlite3_close refuses while statements are open; the connection then goes as soon as
// they do, and nothing may be written meanwhile.
bool closeDatabase(sqlite3* db) {
    if (sqlite3_close(db) == SQLITE_OK) return true;
    sqlite3_close_v2(db);
    return false;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// ---- After closing: the file ----

bool loadClosed(const std::string& path, const std::vector<BulkTable>& tables, const std::vector<std::uint32_t>& roots,
                std::string& err) {
    std::error_code ec;
    if (std::filesystem::exists(path + "-wal", ec)) {
        err = "the database is in WAL mode";
        return false;
    }
    FileCloser file{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (file.fd < 0) {
        err = systemError("cannot open " + path);
        return false;
    }
    Header h;
    if (!readHeader(file.fd, h, err)) return false;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (!rootReplaceable(file.fd, h, roots[i], tables[i].name, err)) return false;

    // Everything is appended first; the file is cut back to its old size when a table's
    // rows fail, and only once all is written do the roots and the header change.
    PageSink sink(file.fd, h.pageSize, h.pages);
    TreeBuilder builder(h, sink);
    std::vector<std::vector<unsigned char>> rootPages(tables.size());
    for (std::size_t i = 0; i < tables.size() && err.empty(); ++i) builder.build(tables[i], rootPages[i], err);
    if (err.empty() && !sink.flush()) err = sink.error();
    if (!err.empty()) {
        if (ftruncate(file.fd, off_t(std::uint64_t(h.pages) * h.pageSize)) != 0) err += " (and the file is damaged)";
        return false;
    }
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (!writeAll(file.fd, rootPages[i].data(), h.pageSize, std::uint64_t(roots[i] - 1) * h.pageSize)) {
            err = systemError("cannot write the database");
            return false;
        }
    updateHeader(h, sink.pages());
    if (!writeAll(file.fd, h.bytes, sizeof h.bytes, 0) || ::close(file.fd) != 0) {
        file.fd = -1;
        err = systemError("cannot write the database");
        return false;
    }
    file.fd = -1;
    return true;
}

}  // namespace

bool closeAndBulkLoad(sqlite3* db, const std::string& path, const std::vector<BulkTable>& tables, std::string& err) {
    err.clear();
    std::vector<std::uint32_t> roots;
    bool ok = findRoots(db, path, tables, roots, err);
    if (!closeDatabase(db) && ok) {
        err = "the database still has statements open";
        ok = false;
    }
    return ok && loadClosed(path, tables, roots, err);
}

}  // namespace dl::gis
