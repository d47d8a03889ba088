// draftlens: the desktop program. Opens the one main window with the interface, answers
// the interface's host requests, and hands it the drawing files named on the command
// line, so that a double-click on a drawing file opens it.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSettings>

#include "host/bridge.h"
#include "host/commands.h"
#include "host/window_config.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
    // The arguments as the system gave them, taken before Qt removes its own options.
    const std::vector<std::string> args(argv + 1, argv + argc);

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
