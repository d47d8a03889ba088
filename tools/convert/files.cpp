/*
 * Reads whole regular files and replaces files atomically. Each write goes to a hidden temporary
 * file beside the target, is flushed, and is then renamed over the target. The temporary file's
 * path sits in a fixed global buffer with a flag. The signal handler that
 * removeTemporaryFilesOnSignal installs uses them to unlink that file when the program is
 * interrupted mid-write.
 */
#include "tools/convert/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dl {
namespace {

// The temporary file being written, for the signal handler (a fixed buffer: the handler
// may only call async-signal-safe functions).
char gTempPath[4096];
// Set after mkstemp creates the file and cleared after the rename or unlink. Being volatile
// sig_atomic_t lets the handler read it.
volatile std::sig_atomic_t gTempActive = 0;

// Removes the temporary file, then restores the default action and re-raises, so the process still
// ends with the signal's usual status.
void onSignal(int sig) {
    if (gTempActive) ::unlink(gTempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string directoryOf(const std::string& path) {
    // For example, "a/b.dxf" gives "a", "/x" gives "/", and "x" gives ".".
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
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    // write may take fewer bytes than asked; the loop carries on from where it stopped and retries
    // on EINTR.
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

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        err = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The size comes from stat, so a file that grows meanwhile is read only up to that size; an
    // empty file skips the read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        err = path + ": read failed";
        return std::nullopt;
    }
    return bytes;
}

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& err) {
    // For example, out/a.zip gives out/.a.zip.XXXXXX. Keeping the temporary file in the same
    // directory keeps the rename within one filesystem.
    const std::string tmpl = directoryOf(path) + "/." + fileNameOf(path) + ".XXXXXX";
    if (tmpl.size() >= sizeof gTempPath) {
        err = "cannot write " + path + ": path too long";
        return false;
    }
    // Taken before mkstemp, which creates the file with mode 0600, so fchmod can then apply it.
    const mode_t mode = modeFor(path);
    std::memcpy(gTempPath, tmpl.c_str(), tmpl.size() + 1);
    const int fd = ::mkstemp(gTempPath);
    if (fd < 0) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    gTempActive = 1;
    int error = 0;
    // errno is kept from the first failing step; fsync makes the data durable before the rename
    // makes it visible.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // The rename happens only when every earlier step succeeded, so a failed write never replaces
    // the old file.
    if (error == 0 && ::rename(gTempPath, path.c_str()) != 0) error = errno;
    if (error != 0) {
        err = "cannot write " + path + ": " + std::strerror(error);
        ::unlink(gTempPath);
    }
    gTempActive = 0;
    return error == 0;
}

void removeTemporaryFilesOnSignal() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, onSignal);
}

}  // namespace dl
