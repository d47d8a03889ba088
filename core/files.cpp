/*
 * Reads whole files, makes output folders, and replaces files by writing a temporary file beside
 * the target and renaming it over the target. A fixed table of slots records each temporary path
 * being written, so that the handler installed by removeTemporaryFilesOnSignal can unlink them.
 * writeFileAtomically claims a slot (state 2), copies the path in, marks it live (1) only once
 * mkstemp has created the file, and frees it (0) at the end. temporaryTemplateFor and
 * isTemporaryFileName share one naming rule, so removeLeftoverTemporaryFiles finds what a killed
 * run left.
 */
#include "core/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/memory.h"

namespace dl {
namespace {

// The temporary files being written, for the signal handler: fixed buffers, since the
// handler may only call async-signal-safe functions, one slot per file written at the
// same time (the folder conversion writes from several threads). A slot is free (0),
// claimed while its path is set (2), or holds a file to remove on a signal (1).
constexpr int kTempSlots = 64;
char gTempPath[kTempSlots][4096];
std::atomic<int> gTempState[kTempSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// Unlinks the file of every live slot, then restores the default action and raises the signal
// again, so the process still ends as that signal would end it.
void onSignal(int sig) {
    for (int i = 0; i < kTempSlots; ++i)
        if (gTempState[i].load() == 1) ::unlink(gTempPath[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Spins, yielding between passes, until some slot moves from free to claimed; a 65th concurrent
// writer waits here until a slot is freed.
int claimTempSlot() {
    for (;;) {
        for (int i = 0; i < kTempSlots; ++i) {
            int expected = 0;
            if (gTempState[i].compare_exchange_strong(expected, 2)) return i;
        }
        std::this_thread::yield();
    }
}

// "a/b.dxf" gives "a", "/b.dxf" gives "/", and "b.dxf" gives ".".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// New files get the usual permissions (0666 less the umask); a replaced file keeps its own.
mode_t modeFor(const std::string& path) {
    struct stat st {};
    // A regular file already at the path keeps all its permission bits, setuid, setgid and sticky
    // included (07777).
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The one rule for the temporary files' names: ".NAME" + kTempMark + six characters that
// mkstemp fills in with letters and digits.
constexpr std::string_view kTempMark = ".draftlens-";
constexpr std::size_t kTempUnique = 6;

// For "plans/site.dxf" this is "plans/.site.dxf" followed by the mark and "XXXXXX"; mkstemp
// replaces the six X's in place.
std::string temporaryTemplateFor(const std::string& path) {
    return directoryOf(path) + "/." + fileNameOf(path) + std::string(kTempMark) + std::string(kTempUnique, 'X');
}

// write may take fewer bytes than asked, so the span advances by what was written; EINTR retries,
// and any other error returns false with errno left for the caller.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool namesFolder(const std::string& path) { return !path.empty() && (path.back() == '/' || isDirectory(path)); }

std::optional<std::string> outputFolder(const std::string& path, std::string& err) {
    if (!isDirectory(path) && ::mkdir(path.c_str(), 0777) != 0) {
        err = "cannot make folder " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The slash is added only when missing, so "out" and "out/" both give "out/".
    return path.back() == '/' ? path : path + "/";
}

bool endsWithAnyCase(const std::string& path, const std::string& tail) {
    if (path.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // Only ASCII capitals in the path are folded, so `tail` must already be lower case to
        // match.
        char c = path[path.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

std::string besideThisProgram(const std::string& name, const std::string& installedDir) {
    std::error_code ec;
    // On Linux this link names the running program; when it cannot be read, the current folder is
    // used instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    const std::filesystem::path here = dir / name;
    // The copy beside the program counts only when it is executable there.
    if (::access(here.c_str(), X_OK) == 0) return here.string();
    return (dir / installedDir / name).lexically_normal().string();
}

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    reserveMapped(bytes, static_cast<std::size_t>(st.st_size), static_cast<std::size_t>(st.st_size));
    bytes.resize(static_cast<std::size_t>(st.st_size));
    // An empty file skips the read and returns an empty vector.
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        reason = "read failed";
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& err) {
    std::string reason;
    auto bytes = readFileBytes(path, reason);
    if (!bytes) err = path + ": " + reason;
    return bytes;
}

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& err) {
    const std::string tmpl = temporaryTemplateFor(path);
    // The template and its terminating NUL must fit the slot buffer, because the signal handler
    // reads the path from there.
    if (tmpl.size() >= sizeof gTempPath[0]) {
        err = "cannot write " + path + ": path too long";
        return false;
    }
    const mode_t mode = modeFor(path);
    // The mode is read before the temporary file exists, so a replaced file passes on its old
    // mode.
    const int slot = claimTempSlot();
    char* temp = gTempPath[slot];
    std::memcpy(temp, tmpl.c_str(), tmpl.size() + 1);
    // mkstemp rewrites the X's inside the slot buffer, so the slot holds the real name; the state
    // stays 2 until the file exists, so the handler never unlinks a name that was not created.
    const int fd = ::mkstemp(temp);
    if (fd < 0) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        gTempState[slot] = 0;
        return false;
    }
    gTempState[slot] = 1;
    int error = 0;
    // mkstemp creates the file with mode 0600, hence fchmod; fsync puts the data on disk before
    // the rename lets the name point at it.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
    // A close error is kept only when nothing failed earlier, so the first failure's errno is the
    // one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    // The temporary file is in the target's folder, so rename replaces the target in one step on
    // the same file system.
    if (error == 0 && ::rename(temp, path.c_str()) != 0) error = errno;
    if (error != 0) {
        err = "cannot write " + path + ": " + std::strerror(error);
        ::unlink(temp);
    }
    gTempState[slot] = 0;
    return error == 0;
}

bool isTemporaryFileName(std::string_view name) {
    // For ".site.dxf" + mark + "ab12Cd" the fixed part is the dot, the mark and six characters;
    // the name must be longer, so that NAME is not empty.
    const std::size_t fixed = 1 + kTempMark.size() + kTempUnique;   // ".", the mark, the unique part
    if (name.size() <= fixed || name.front() != '.') return false;
    const std::string_view unique = name.substr(name.size() - kTempUnique);
    const bool alnum = std::all_of(unique.begin(), unique.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    return alnum && name.substr(name.size() - kTempUnique - kTempMark.size(), kTempMark.size()) == kTempMark;
}

void removeLeftoverTemporaryFiles(const std::string& folder) {
    std::error_code ec;
    // Any error while listing ends the walk quietly.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // symlink_status does not follow links, so a link whose name matches is neither followed
        // nor removed; only regular files go.
        if (isTemporaryFileName(it->path().filename().string()) && it->symlink_status(kind).type() ==
                                                                          std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), kind);
    }
}

// Each of the three signals gets onSignal, replacing whatever handler it had before.
void removeTemporaryFilesOnSignal() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, onSignal);
}

}  // namespace dl
