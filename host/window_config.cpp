/*
 * Gives the running application its name, version, domain and desktop entry name, builds the
 * window icon from seven embedded PNG sizes, and sets the main window's title and sizes from the
 * header's constants.
 */
#include "host/window_config.h"

#include <QGuiApplication>

#include "core/version.h"

static void registerIconResources() { Q_INIT_RESOURCE(icons); }

namespace dl {

void setApplicationIdentity() {
    QCoreApplication::setApplicationName(QLatin1String(kAppName));
    QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
    QCoreApplication::setOrganizationDomain(QLatin1String(kAppDomain));
    QGuiApplication::setApplicationDisplayName(QLatin1String(kAppName));
    QGuiApplication::setDesktopFileName(QLatin1String(kAppId));
}

QIcon applicationIcon() {
    // The icons resource must be registered before the ':/icons/' paths below can resolve.
    registerIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/draftlens-%1.png").arg(size), QSize(size, size));
    return icon;
}

void configureMainWindow(QWidget& window) {
    window.setWindowTitle(QLatin1String(kAppName));
    window.resize(kWindowWidth, kWindowHeight);
    window.setMinimumSize(kWindowMinWidth, kWindowMinHeight);
}

}  // namespace dl
