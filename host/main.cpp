// draftlens: the desktop program. Opens the one main window with the interface, answers
// the interface's host requests, and hands it the drawing files named on the command
// line, so that a double-click on a drawing file opens it. --help and --version answer
// on the standard output and end the program before any window opens.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSettings>

#include "host/bridge.h"
#include "host/commands.h"
#include "host/window_config.h"
#include "core/version.h"
#include "viewer/main_window.h"

namespace {

const char* const kUsage =
    "Usage: draftlens [OPTION] [FILE...]\n"
    "Opens drawings of the DOS-era drafting system in the Draftlens window.\n"
    "\n"
    "Files:\n"
    "  NAME.PL1    the drawing's records (the file that opens it)\n"
    "  NAME.PL2    its data pool, paired with the PL1 of the same NAME\n"
    "  NAME.CRD    surveyed points; they resolve point references and stay in force\n"
    "  NAME.IDX, NAME.CGI  point index files: acknowledged, not read\n"
    "Extensions count in any letter case; other arguments are passed over, and named\n"
    "drawing files that cannot be found or read are reported on the status line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

bool named(const std::vector<std::string>& args, std::initializer_list<const char*> options) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) {
        return std::any_of(options.begin(), options.end(), [&](const char* o) { return a == o; });
    });
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments as the system gave them, taken before Qt removes its own options.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (named(args, {"--help", "-h"})) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (named(args, {"--version"})) {
        std::printf("Draftlens %s\n", dl::kVersion);
        return 0;
    }

    QApplication app(argc, argv);
    dl::setApplicationIdentity();
    QApplication::setWindowIcon(dl::applicationIcon());

    dl::RequestBridge bridge(args);
    QPointer<QWidget> window;
    dl::DesktopHost host = dl::desktopHost(bridge, [&window] { return window.data(); });
    host.settings = std::make_shared<QSettings>();
    const std::vector<dl::CliFile> named = dl::examineCliArgs(args);
    for (const dl::CliFile& f : named)
        if (f.status == dl::CliFile::Drawing) host.cliPaths << QString::fromStdString(f.path);
    host.cliNotice = dl::cliProblemsText(named);
    if (!host.cliNotice.isEmpty()) std::fprintf(stderr, "draftlens: %s\n", host.cliNotice.toUtf8().constData());

    dl::MainWindow main(std::move(host));
    window = &main;
    dl::configureMainWindow(main);
    main.restoreGeometryFromLastRun();
    main.show();

    const int status = QApplication::exec();
    if (status != 0) std::fprintf(stderr, "draftlens: the event loop ended with status %d\n", status);
    return status;
}
