/*
 * Owns the launcher's globals and window hosts for the whole run and hands them, with the instance
 * guard, to the start-up routine.
 */
#include "launcher/windows/DesktopLauncher.h"

#include "launcher/core/Global.h"
#include "launcher/windows/frmLogin.h"
#include "platform/DesktopServices.h"

DesktopLauncher::DesktopLauncher(const DesktopServices& services)
    : m_services(services), m_windows(m_globals, m_services), m_login(m_globals, m_services, m_windows)
{}

void DesktopLauncher::start(IInstanceGuard& instances)
{
    Global::Main(m_globals, StartupServices{m_services.app, m_services.settings, m_services.messages,
                                            instances, m_login});
}

bool DesktopLauncher::loginShown() const
{
    // A missing or hidden login window means start-up ended without showing it.
    return m_login.window() != nullptr && m_login.window()->isVisible();
}
