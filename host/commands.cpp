/*
 * Runs the host's commands from their argument text and answers with JSON text. `cli_files` sorts
 * the program's arguments into drawings, missing and unreadable files through `examineCliArgs`,
 * then reads each drawing whole into an array of name and base64 data. `save_file` decodes strict
 * base64 and writes through a `QSaveFile`, so the target changes only when the commit succeeds.
 * `cliProblemsText` sums up the skipped arguments for the user.
 */
#include "host/commands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QSaveFile>

#include "core/bytes.h"
#include "core/base64.h"

namespace dl {
namespace {

std::optional<std::string> readRegularFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    // `bad` marks a read error partway through; the end-of-file state that ends the loop is
    // normal.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A JSON string literal, escaped by Qt's own writer.
QByteArray jsonQuoted(const QString& s) {
    const QByteArray arr = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // Dropping the array's first and last byte leaves the quoted string, quotes included: for a"b,
    // ["a\"b"] gives "a\"b".
    return arr.mid(1, arr.size() - 2);
}

HostAnswer rejected(const QString& message) { return HostAnswer{false, {}, message}; }

}  // namespace

std::vector<CliFile> examineCliArgs(const std::vector<std::string>& args) {
    std::vector<CliFile> out;
    for (const std::string& arg : args) {
        const std::filesystem::path p(arg);
        CliFile f;
        f.name = p.filename().string();
        // An argument with no file name, such as "dir/", or with a name that is not a drawing's,
        // still adds a default entry, so the output keeps one entry per argument in order.
        if (f.name.empty() || !isDrawingFileName(f.name)) {
            out.push_back(CliFile{});
            continue;
        }
        std::error_code ec;
        // The error_code form does not throw; a failed check counts as missing. Opening the file
        // is what tells a readable file from an unreadable one.
        if (!std::filesystem::is_regular_file(p, ec)) f.status = CliFile::Missing;
        else if (!std::ifstream(p, std::ios::binary)) f.status = CliFile::Unreadable;
        else {
            f.status = CliFile::Drawing;
            const std::filesystem::path abs = std::filesystem::absolute(p, ec);
            // If `absolute` fails, the path as given is normalized instead.
            f.path = (ec ? p : abs).lexically_normal().string();
        }
        out.push_back(std::move(f));
    }
    return out;
}

QString cliProblemsText(const std::vector<CliFile>& files) {
    QStringList missing, unreadable;
    for (const CliFile& f : files) {
        const QString name = QString::fromUtf8(f.name.data(), qsizetype(f.name.size()));
        if (f.status == CliFile::Missing) missing << name;
        if (f.status == CliFile::Unreadable) unreadable << name;
    }
    QStringList parts;
    if (!missing.isEmpty()) parts << missing.join(QLatin1String(", ")) + QStringLiteral(": not found \u2014 skipped");
    if (!unreadable.isEmpty())
        parts << unreadable.join(QLatin1String(", ")) + QStringLiteral(": cannot be read \u2014 skipped");
    return parts.join(QLatin1String("; "));
}

QByteArray cliFilesJson(const std::vector<std::string>& args) {
    QByteArray out = "[";
    for (const CliFile& f : examineCliArgs(args)) {
        if (f.status != CliFile::Drawing) continue;
        // Read here, once: a file that cannot be read whole by now is left out.
        const std::optional<std::string> bytes = readRegularFile(f.path);
        if (!bytes) continue;
        // Anything past the opening bracket means an element is already there, so a comma goes
        // before every element but the first.
        if (out.size() > 1) out += ',';
        out += "{\"name\":" + jsonQuoted(QString::fromUtf8(f.name.data(), qsizetype(f.name.size()))) +
               ",\"data\":\"" +
               QByteArray::fromStdString(b64FromBytes(asBytes(*bytes))) +
               "\"}";
    }
    return out + "]";
}

std::optional<QString> saveFile(const QString& path, std::string_view dataB64) {
    const B64Decoded decoded = b64DecodeStrict(dataB64);
    if (!decoded.ok()) return QString::fromStdString(decoded.error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const auto* data = reinterpret_cast<const char*>(decoded.bytes.data());
    // A short write discards the temporary file through `cancelWriting`, and any existing file at
    // `path` is left as it was.
    if (file.write(data, qint64(decoded.bytes.size())) != qint64(decoded.bytes.size())) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // Only the commit puts the new bytes in place of the file.
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

HostAnswer runHostCommand(const QString& command, const QByteArray& argsJson,
                          const std::vector<std::string>& cliArgs) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(argsJson, &parseError);
    // The arguments are checked before the command name, so an unknown command with bad arguments
    // is rejected for its arguments.
    if (!doc.isObject()) return rejected(QStringLiteral("%1: arguments are not a JSON object").arg(command));
    const QJsonObject args = doc.object();

    // `cli_files` ignores its arguments, but they must still be an object.
    if (command == QLatin1String("cli_files")) return HostAnswer{true, cliFilesJson(cliArgs), {}};
    if (command == QLatin1String("save_file")) {
        // Both arguments are checked before any decoding or writing happens.
        for (const char* name : {"path", "dataB64"})
            if (!args.value(QLatin1String(name)).isString())
                return rejected(QStringLiteral("save_file: argument %1 is missing or not text").arg(QLatin1String(name)));
        const std::optional<QString> error = saveFile(args.value(QLatin1String("path")).toString(),
                                                      args.value(QLatin1String("dataB64")).toString().toStdString());
        // Success answers with the JSON text null.
        return error ? rejected(*error) : HostAnswer{true, "null", {}};
    }
    return rejected(QStringLiteral("unknown command %1").arg(command));
}

}  // namespace dl
