// The desktop program's identity and its one main window.
#pragma once

#include <QIcon>
#include <QWidget>

namespace dl {

inline constexpr const char* kAppName = "Draftlens";
inline constexpr const char* kAppDomain = "draftlens.org";
inline constexpr const char* kAppId = "org.draftlens.draftlens";   // also the desktop entry's name

inline constexpr int kWindowWidth = 1440, kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 900, kWindowMinHeight = 600;

// Name, version (core/version.h), domain and desktop entry of the application; call after the
// application object exists.
void setApplicationIdentity();

// The application icon at 16 to 256 pixels, from the program's resources.
QIcon applicationIcon();

// Title, inner size and minimum size. The position is left to the window system.
void configureMainWindow(QWidget& window);

}  // namespace dl
