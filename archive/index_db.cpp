// The archive index's database: opening it (made, checked or refused), the update lock
// between processes, and the functions its queries call.
#include "archive/index.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/index_query.h"
#include "archive/index_schema.h"
#include "archive/index_sql.h"

namespace dl {
namespace {

using index_sql::exec;
using index_sql::pragmaValue;
using index_sql::SqlError;
using index_sql::Stmt;
using index_sql::Transaction;

}  // namespace

namespace {

// Values longer than this are refused as they are read: no text, path or page of the
// index comes near it, and a hostile file could otherwise have a search hold gigabytes.
constexpr int kLargestValue = 1 << 24;

// One update at a time. Updates of the same index from two processes would each decide
// from rows that the other is changing (two rows for one path, two schemas made in one
// blank file), so an update holds a lock on the database file from before it opens it
// until it has closed it, on a byte that SQLite never locks (it locks the 512 bytes from
// 1 GiB on). Readers do not take it: they read what the running update has committed so
// far. It is a lock of the open file (an open-file-description lock), not of the process
// as SQLite's own are: SQLite drops every lock the process holds on the file whenever it
// unlocks it, so a process lock would be gone at the first commit. Like SQLite's, such a
// lock holds on network file systems too.
constexpr off_t kUpdateLockByte = 0x40000000 + 512;

// Whether the lock was taken (false: another process holds it); true too where the file
// system keeps no locks.
bool tryUpdateLock(int fd) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kUpdateLockByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
#else
    // BSD locks are kept apart from SQLite's POSIX locks.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
#endif
    return errno != EACCES && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

int lockForUpdate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;   // SQLite says why the file cannot be written
    const auto deadline = std::chrono::steady_clock::now() + kUpdateWait;
    while (!tryUpdateLock(fd)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw IndexError(path + ": the index is being updated by another process");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fd;
}

// dl_holds(text, words): whether the text holds every word (folded, joined by spaces) as
// searches compare them (archive/index_query.h).
void holdsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* words = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!text || !words) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    std::vector<std::string> list;
    std::string_view rest(words, static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (space != 0) list.emplace_back(rest.substr(0, space));
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    }
    const std::string folded = foldForSearch({text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))});
    sqlite3_result_int(ctx, holdsAll(folded, list) ? 1 : 0);
}

}  // namespace

IndexDb::IndexDb(const std::string& path, Mode mode) : path_(path) {
    std::error_code ec;
    if (mode == Mode::Read && !std::filesystem::exists(path, ec))
        throw IndexError(path + ": no such archive index (make one with --index)");
    if (std::filesystem::is_directory(path, ec)) throw IndexError(path + ": a folder, not an archive index");
    if (mode == Mode::Update) updateLock_ = lockForUpdate(path);
    try {
        open(mode);
    } catch (...) {
        close();
        throw;
    }
}

IndexDb::~IndexDb() { close(); }

void IndexDb::close() {
    sqlite3_close(db_);
    db_ = nullptr;
    if (updateLock_ >= 0) ::close(updateLock_);
    updateLock_ = -1;
}

void IndexDb::open(Mode mode) {
    // A reader opens the file for writing too (where it may) but runs no statement that
    // writes (query_only). An update that was killed or interrupted leaves its rollback
    // journal beside the file, and the first reader to come rolls the file back to the
    // last drawing committed; a connection opened read-only could not, and would fail
    // until the next update. The journal stays a rollback journal, not a write-ahead log:
    // a write-ahead log needs shared memory beside the file, which network file systems
    // and read-only folders (an index shared from a server) cannot give its readers.
    const int flags = mode == Mode::Read ? SQLITE_OPEN_READWRITE : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw IndexError(path_ + ": cannot be opened — " + msg);
    }
    // The file may come from anywhere: its schema is not trusted to run functions,
    // statements that could corrupt it are refused, triggers and views do not run (the
    // index has none of the first, and reads none of the second itself), and no value
    // read may be larger than kLargestValue.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLargestValue);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_create_function_v2(db_, "dl_holds", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                               holdsFunction, nullptr, nullptr, nullptr);
    if (mode == Mode::Read) exec(*this, "PRAGMA query_only = ON");

    std::int64_t appId = 0;
    try {
        appId = pragmaValue(*this, "PRAGMA application_id");
    } catch (const SqlError& e) {
        if (e.code == SQLITE_NOTADB) throw IndexError(path_ + ": not an archive index (not an SQLite database)");
        if (sqlite3_extended_errcode(db_) == SQLITE_READONLY_ROLLBACK)
            throw IndexError(path_ + ": an update of the index was interrupted, and it cannot be rolled back "
                                     "without write access to the file and its folder");
        throw;
    }
    if (appId == kIndexApplicationId) {
        const std::int64_t version = pragmaValue(*this, "PRAGMA user_version");
        if (version != kIndexSchemaVersion)
            throw IndexError(path_ + ": an archive index of schema " + std::to_string(version) +
                             "; this program reads schema " + std::to_string(kIndexSchemaVersion));
        if (!index_schema::isOurs(*this))
            throw IndexError(path_ + ": not an archive index (its tables are not the ones this program makes)");
        return;
    }
    const bool blank = appId == 0 && pragmaValue(*this, "SELECT count(*) FROM sqlite_schema") == 0;
    if (!blank) throw IndexError(path_ + ": not an archive index (another program's SQLite database)");
    if (mode == Mode::Read) throw IndexError(path_ + ": not an archive index (an empty database)");
    Transaction tx(*this);
    index_schema::create(*this);
    // Constants of this program, not values from outside: PRAGMA takes no parameters.
    exec(*this, ("PRAGMA application_id = " + std::to_string(kIndexApplicationId)).c_str());
    exec(*this, ("PRAGMA user_version = " + std::to_string(kIndexSchemaVersion)).c_str());
    tx.commit();
}

int indexedDrawingCount(const IndexDb& db) { return static_cast<int>(pragmaValue(db, "SELECT count(*) FROM drawings")); }

}  // namespace dl
