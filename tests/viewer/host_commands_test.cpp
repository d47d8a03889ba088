// The host commands and the request bridge: which command-line files are handed over,
// saving that never damages an existing file, strict base64 at the door, the bridge's
// own rejections, and the window configuration.
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "host/bridge.h"
#include "host/commands.h"
#include "host/window_config.h"
#include "tests/viewer/test_desk.h"
#include "tests/viewer/widget_test_main.h"

using namespace dl;
using namespace dl::test;

namespace host_commands_test {

// The expected contents in these tests are real bytes or an empty array, never the text
// "<missing>", so that marker given to readFile cannot be mistaken for any expected value.
QByteArray readFileOrMissing(const QString& path) { return readFile(path, "<missing>"); }

// Builds the compact JSON arguments that save_file takes, the target path and the content as
// base64; for example saveArgs(p, "bmV3") asks for the three bytes "new" to be written to p.
QByteArray saveArgs(const QString& path, const QString& b64) {
    return QJsonDocument(QJsonObject{{"path", path}, {"dataB64", b64}}).toJson(QJsonDocument::Compact);
}

// Turns each path into the local 8-bit encoding with QFile::encodeName, the std::string form that
// cliFilesJson and RequestBridge take, as a command line would hand them over.
std::vector<std::string> local(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths) out.push_back(QFile::encodeName(p).toStdString());
    return out;
}


// Each slot drives the host commands either directly through runHostCommand or through a
// RequestBridge, always on files in its own QTemporaryDir.
class HostCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void cliFilesKeepsExistingDrawingFilesInOrder();
    void cliFilesExtensionRule_data();
    void cliFilesExtensionRule();
    void saveFileReplacesWholeContent();
    void saveFileRejectsNonCanonicalBase64();
    void failedWriteLeavesTheOldFile();
    void bridgeAnswersLaterAndRejectsBadRequests();
    void mainWindowConfiguration();
};

// The list mixes relative names, an absolute path, a text file, a missing file, a folder named
// like a drawing, a symbolic link and a repeat; only the existing drawing files reach the JSON, in
// the order given.
void HostCommandsTest::cliFilesKeepsExistingDrawingFilesInOrder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("A.PL1"), "pl1");
    writeFile(dir.filePath("b.pl2"), "ab");
    writeFile(dir.filePath("notes.txt"), "text");
    // The two-argument constructor keeps the leading zero byte, so binary content is carried
    // through base64 as "AP8=".
    writeFile(dir.filePath("C.CRD"), QByteArray("\0\xff", 2));
    writeFile(dir.filePath("E.IDX"), "");
    QVERIFY(QDir(dir.path()).mkdir("D.PL1"));
    QVERIFY(QFile::link(dir.filePath("A.PL1"), dir.filePath("LINK.PL1")));

    // Relative paths are taken from the current directory.
    const QString cwd = QDir::currentPath();
    // Relative names such as "A.PL1" resolve inside the temporary folder only while it is current;
    // it is restored right after the call so later tests see the old directory.
    QDir::setCurrent(dir.path());
    const QByteArray json = cliFilesJson(local({"A.PL1", dir.filePath("b.pl2"), "notes.txt", "C.CRD", "missing.PL1",
                                                "D.PL1", "E.IDX", "LINK.PL1", "A.PL1"}));
    QDir::setCurrent(cwd);

    // Exactly two members per record, "name" before "data"; the same file twice is
    // listed twice; links are followed and keep their own name.
    QCOMPARE(json, QByteArray(R"([{"name":"A.PL1","data":"cGwx"},{"name":"b.pl2","data":"YWI="},)"
                              R"({"name":"C.CRD","data":"AP8="},{"name":"E.IDX","data":""},)"
                              R"({"name":"LINK.PL1","data":"cGwx"},{"name":"A.PL1","data":"cGwx"}])"));
    // An empty list gives an empty JSON array.
    QCOMPARE(cliFilesJson({}), QByteArray("[]"));

    // A name that is not valid UTF-8 is shown with U+FFFD; the file is still read.
    const std::string raw = QFile::encodeName(dir.path()).toStdString() + "/LOT\xff.PL1";
    // fopen takes the raw bytes, because a QString path could not carry the lone 0xFF byte into
    // the file name.
    FILE* f = std::fopen(raw.c_str(), "wb");
    QVERIFY(f);
    std::fclose(f);
    const QJsonArray odd = QJsonDocument::fromJson(cliFilesJson({raw})).array();
    // The temporary folder's clean-up cannot name a file that is not valid UTF-8.
    std::remove(raw.c_str());
    QCOMPARE(odd.size(), 1);
    QCOMPARE(odd[0].toObject()["name"].toString(), QStringLiteral("LOT\ufffd.PL1"));
}

// The rows bound the rule: a three-character extension after the last dot, in any case, with at
// least one character before that dot; "..PL1" has "." as its stem, while ".PL1" has none.
void HostCommandsTest::cliFilesExtensionRule_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<bool>("kept");
    QTest::newRow("upper case") << "X.PL2" << true;
    QTest::newRow("mixed case kept as named") << "X.Pl1" << true;
    QTest::newRow("CGI") << "pts.cgi" << true;
    QTest::newRow("nothing before the dot") << ".PL1" << false;
    QTest::newRow("longer extension") << "X.PL10" << false;
    QTest::newRow("no dot") << "PL1" << false;
    QTest::newRow("empty extension") << "X." << false;
    QTest::newRow("dots before the stem") << "..PL1" << true;
    QTest::newRow("several dots") << "JOB.V2.crd" << true;
}

void HostCommandsTest::cliFilesExtensionRule() {
    QFETCH(QString, component);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    // Each row writes a one-byte file under the name being tested, so only the name decides
    // whether it is kept.
    writeFile(dir.filePath(component), "x");
    const QJsonArray answer = QJsonDocument::fromJson(cliFilesJson(local({dir.filePath(component)}))).array();
    QCOMPARE(answer.size(), kept ? 1 : 0);
    if (kept) QCOMPARE(answer[0].toObject()["name"].toString(), component);
}

void HostCommandsTest::saveFileReplacesWholeContent() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.dxf");
    writeFile(path, "a much longer old content");
    // Success answers with JSON null, and the three new bytes must replace the longer old content
    // completely, leaving no tail behind.
    HostAnswer a = runHostCommand("save_file", saveArgs(path, "bmV3"), {});
    QVERIFY(a.ok);
    QCOMPARE(a.json, QByteArray("null"));
    QCOMPARE(readFileOrMissing(path), QByteArray("new"));

    // An empty base64 string is accepted and truncates the file to nothing.
    QVERIFY(runHostCommand("save_file", saveArgs(path, ""), {}).ok);
    QCOMPARE(readFileOrMissing(path), QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.dxf"});   // no temporary left
}

void HostCommandsTest::saveFileRejectsNonCanonicalBase64() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.zip");
    writeFile(path, "old");
    // The strings lack padding, carry a trailing newline or space, have non-zero leftover bits,
    // have extra padding, or have padding in the middle; each must fail and leave the old content.
    for (const char* bad : {"bmV", "bmV3\n", "bmW=", "bmV3====", "bm=3", "bmV3 "}) {
        const HostAnswer a = runHostCommand("save_file", saveArgs(path, bad), {});
        QVERIFY2(!a.ok, bad);
        QVERIFY2(a.error.startsWith("invalid base64: "), qPrintable(a.error));
        QCOMPARE(readFileOrMissing(path), QByteArray("old"));
    }
    // A rejected write to a path that does not exist yet creates no file there either.
    QVERIFY(!runHostCommand("save_file", saveArgs(dir.filePath("new.zip"), "bmV"), {}).ok);
    QVERIFY(!QFile::exists(dir.filePath("new.zip")));
}

// The write into the temporary file fails part-way (the file size limit stands in for a
// full disk); the target keeps its old content and no temporary file is left behind.
void HostCommandsTest::failedWriteLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.dxf");
    writeFile(path, "old content");
    const QByteArray big(64 * 1024, 'x');

    // With SIGXFSZ ignored, writing past the size limit fails with an error instead of ending the
    // test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // The 4096-byte limit is far below the 64 KiB payload, so the write stops part-way through.
    setrlimit(RLIMIT_FSIZE, &small);
    const HostAnswer a = runHostCommand("save_file", saveArgs(path, QString::fromLatin1(big.toBase64())), {});
    // The limit is restored before any assertion, so a failing check cannot leave the lowered
    // limit in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY(!a.ok);
    QVERIFY(!a.error.isEmpty());
    QCOMPARE(readFileOrMissing(path), QByteArray("old content"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plan.dxf"});

    // A folder that does not exist: the system's message, nothing created.
    const HostAnswer b = runHostCommand("save_file", saveArgs(dir.filePath("no/such/plan.dxf"), "bmV3"), {});
    QVERIFY(!b.ok);
    QVERIFY(!b.error.isEmpty());
}

void HostCommandsTest::bridgeAnswersLaterAndRejectsBadRequests() {
    QTemporaryDir dir;
    writeFile(dir.filePath("A.PL1"), "pl1");
    // The bridge answers cli_files from the file list it is given here.
    RequestBridge bridge(local({dir.filePath("A.PL1")}));

    QJsonValue answer;
    bool answered = false;
    bridge.request("cli_files", {}, [&](const QJsonValue& v) { answer = v, answered = true; },
                   [](const QString&) {});
    // Checking at once shows the callback is deferred to the event loop; QTRY_VERIFY then runs the
    // loop until it fires.
    QVERIFY(!answered);   // answers are later events
    QTRY_VERIFY(answered);
    QCOMPARE(answer.toArray().size(), 1);
    QCOMPARE(answer.toArray()[0].toObject()["data"].toString(), QStringLiteral("cGwx"));

    struct Case {
        const char* command;
        QJsonObject args;
    };
    // A missing path, a number as the path, null data, and an unknown command.
    const Case bad[] = {
        {"save_file", QJsonObject{{"dataB64", "bmV3"}}},
        {"save_file", QJsonObject{{"path", 7}, {"dataB64", "bmV3"}}},
        {"save_file", QJsonObject{{"path", dir.filePath("x")}, {"dataB64", QJsonValue::Null}}},
        {"delete_file", QJsonObject{}},
    };
    for (const Case& c : bad) {
        QString error;
        // Resolving fails the test, so each bad request must end in the error callback.
        bridge.request(c.command, c.args, [](const QJsonValue&) { QFAIL("resolved"); },
                       [&](const QString& e) { error = e; });
        QTRY_VERIFY(!error.isEmpty());
    }
    // The request with null data must not have created the file.
    QVERIFY(!QFile::exists(dir.filePath("x")));

    bool saved = false;
    // "b2s=" is "ok"; a successful save resolves with JSON null.
    bridge.request("save_file", QJsonObject{{"path", dir.filePath("s.txt")}, {"dataB64", "b2s="}},
                   [&](const QJsonValue& v) { saved = v.isNull(); }, [](const QString&) {});
    QTRY_VERIFY(saved);
    QCOMPARE(readFileOrMissing(dir.filePath("s.txt")), QByteArray("ok"));
}

void HostCommandsTest::mainWindowConfiguration() {
    QWidget w;
    configureMainWindow(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Draftlens"));
    QCOMPARE(w.size(), QSize(1440, 900));
    QCOMPARE(w.minimumSize(), QSize(900, 600));
    const QIcon icon = applicationIcon();
    // Every listed square size must be offered by the icon.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) QVERIFY(icon.availableSizes().contains(QSize(size, size)));
}

DL_WIDGET_TEST(HostCommandsTest)

}  // namespace host_commands_test

#include "host_commands_test.moc"
