#pragma once

#include "launcher/core/LauncherGlobals.h"
#include "launcher/windows/LauncherWindows.h"
#include "launcher/windows/LoginWindowHost.h"

class IInstanceGuard;
struct DesktopServices;

// The launcher as the program runs it, on the services its main() built: the globals and the windows,
// owned together for the whole run.
class DesktopLauncher
{
public:
    explicit DesktopLauncher(const DesktopServices& services);
    DesktopLauncher(const DesktopLauncher&) = delete;
    DesktopLauncher& operator=(const DesktopLauncher&) = delete;

    // The start-up: refuses a second copy (instances is asked only now), opens the master database and
    // shows the login window.
    void start(IInstanceGuard& instances);
    // Whether the start-up left the login window open (it does not for a refused second copy).
    bool loginShown() const;

private:
    const DesktopServices& m_services;
    LauncherGlobals m_globals;
    LauncherWindows m_windows;
    LoginWindowHost m_login;
};
