#pragma once

#include "platform/ScreenPointer.h"

// The busy pointer for one scope: up when built, down however the scope ends. release() puts the normal
// pointer back early (before a message box, say) and again() puts the busy one up once more.
class BusyPointer
{
public:
    explicit BusyPointer(IScreenPointer& screen) : m_screen(screen) { m_screen.setBusy(true); }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    void again()
    {
        if (!m_busy)
            m_screen.setBusy(true);
        m_busy = true;
    }
    void release()
    {
        if (m_busy)
            m_screen.setBusy(false);
        m_busy = false;
    }

private:
    IScreenPointer& m_screen;
    bool m_busy = true;
};
