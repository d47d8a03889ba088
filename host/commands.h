// The two host commands the interface may send, and the dispatcher the request bridge
// runs them through. Arguments and answers travel as JSON text.
//
//   cli_files  {}                      -> [{"name": ..., "data": base64}, ...]
//   save_file  {"path", "dataB64"}     -> null, or rejected with the decoder's or the
//                                         system's message alone
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "host/file_names.h"

namespace dl {

// One command-line argument as the desktop program takes it. Only arguments whose last
// path component is a drawing file name are looked at; such a name that is no regular
// file is Missing, and a regular file that cannot be opened is Unreadable. Nothing is
// read here: `cli_files` reads the drawing files when the window asks for them.
struct CliFile {
    enum Status { Drawing, Ignored, Missing, Unreadable } status = Ignored;
    std::string name;    // the last path component (Drawing, Missing, Unreadable)
    std::string path;    // the absolute path (Drawing)
};
std::vector<CliFile> examineCliArgs(const std::vector<std::string>& args);

// The status line for drawing files named on the command line that were not handed
// over: "{names}: not found — skipped" and/or "{names}: cannot be read — skipped",
// joined by "; "; empty when every named drawing file was handed over.
QString cliProblemsText(const std::vector<CliFile>& files);

// The JSON array answering `cli_files`: one record per argument (program path already
// removed) that names an existing regular file with a drawing extension and can be read
// whole, in argument order. Arguments are raw bytes as the system handed them over; a
// name that is not valid UTF-8 is shown with U+FFFD in place of the bad bytes.
QByteArray cliFilesJson(const std::vector<std::string>& args);

// Decodes `dataB64` strictly and writes it as the whole new content of `path`. The bytes
// go to a temporary file in the same folder, which then replaces the target in one
// rename: a failed write leaves any existing file exactly as it was. Returns the
// message of what went wrong, or none.
std::optional<QString> saveFile(const QString& path, std::string_view dataB64);

struct HostAnswer {
    bool ok = true;
    QByteArray json;   // the answer's JSON text when ok
    QString error;     // the rejection message otherwise
};

// Runs one command to completion. Malformed arguments and unknown commands are
// rejected before any command runs.
HostAnswer runHostCommand(const QString& command, const QByteArray& argsJson, const std::vector<std::string>& cliArgs);

}  // namespace dl
