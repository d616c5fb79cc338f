#include "maintenance/backup/BackgroundChecks.h"

#include <chrono>
#include <exception>

BackgroundChecks::BackgroundChecks() : m_thread([this] { work(); }) {}

BackgroundChecks::~BackgroundChecks()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundChecks::add(std::function<QString()> check)
{
    std::unique_lock lock(m_mutex);
    // When the checks fall behind the copy, this thread checks too: what waits to be checked stays a
    // handful of files, however many the copy makes.
    while (m_queue.size() >= MaxWaiting)
        runNext(lock);
    m_queue.push_back(std::move(check));
    lock.unlock();
    m_wake.notify_all();
}

QString BackgroundChecks::finish(const std::function<void()>& meanwhile)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Nothing more is being copied: this thread takes checks off the queue too, so that both cores
        // check, and between them lets the caller show that it is still working (or stop it).
        if (!m_queue.empty())
            runNext(lock);
        else if (m_running == 0)
            return m_problem;
        else
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
        if (meanwhile) {
            lock.unlock();
            meanwhile();
            lock.lock();
        }
    }
}

void BackgroundChecks::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        runNext(lock);
    }
}

void BackgroundChecks::runNext(std::unique_lock<std::mutex>& lock)
{
    std::function<QString()> check = std::move(m_queue.front());
    m_queue.pop_front();
    // Once something failed, the rest need not run: the outcome is decided.
    const bool skip = !m_problem.isEmpty();
    ++m_running;
    lock.unlock();
    QString problem;
    if (!skip) {
        try {
            problem = check();
        } catch (const std::exception& error) {
            problem = QString::fromLocal8Bit(error.what());
        }
    }
    lock.lock();
    --m_running;
    if (m_problem.isEmpty())
        m_problem = problem;
    m_wake.notify_all();
}
