#include "host/commands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "host/base64.h"

namespace dl {
namespace {

std::optional<std::string> readRegularFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A JSON string literal, escaped by Qt's own writer.
QByteArray jsonQuoted(const QString& s) {
    const QByteArray arr = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return arr.mid(1, arr.size() - 2);
}

HostAnswer rejected(const QString& message) { return HostAnswer{false, {}, message}; }

}  // namespace

QByteArray cliFilesJson(const std::vector<std::string>& args) {
    QByteArray out = "[";
    for (const std::string& arg : args) {
        const std::filesystem::path p(arg);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        const std::string component = p.filename().string();
        if (!isDrawingFileName(component) || component.empty()) continue;
        const std::optional<std::string> bytes = readRegularFile(p);
        if (!bytes) continue;
        if (out.size() > 1) out += ',';
        out += "{\"name\":" + jsonQuoted(QString::fromUtf8(component.data(), qsizetype(component.size()))) +
               ",\"data\":\"" +
               QByteArray::fromStdString(
                   b64FromBytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()})) +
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
    if (file.write(data, qint64(decoded.bytes.size())) != qint64(decoded.bytes.size())) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

HostAnswer runHostCommand(const QString& command, const QByteArray& argsJson,
                          const std::vector<std::string>& cliArgs) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(argsJson, &parseError);
    if (!doc.isObject()) return rejected(QStringLiteral("%1: arguments are not a JSON object").arg(command));
    const QJsonObject args = doc.object();

    if (command == QLatin1String("cli_files")) return HostAnswer{true, cliFilesJson(cliArgs), {}};
    if (command == QLatin1String("save_file")) {
        for (const char* name : {"path", "dataB64"})
            if (!args.value(QLatin1String(name)).isString())
                return rejected(QStringLiteral("save_file: argument %1 is missing or not text").arg(QLatin1String(name)));
        const std::optional<QString> error = saveFile(args.value(QLatin1String("path")).toString(),
                                                      args.value(QLatin1String("dataB64")).toString().toStdString());
        return error ? rejected(*error) : HostAnswer{true, "null", {}};
    }
    return rejected(QStringLiteral("unknown command %1").arg(command));
}

}  // namespace dl
