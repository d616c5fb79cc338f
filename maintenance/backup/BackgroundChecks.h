#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs checks one after another on a thread of their own, so that a copy already finished is checked
// while the next one is made; once the copying is over, the thread that waits for them checks too. A
// check returns the empty text when it passes, or a sentence that names the file and what is wrong; the
// first such sentence is kept.
class BackgroundChecks
{
public:
    BackgroundChecks();
    ~BackgroundChecks();
    BackgroundChecks(const BackgroundChecks&) = delete;
    BackgroundChecks& operator=(const BackgroundChecks&) = delete;

    // Queues the check; when MaxWaiting are waiting already, runs those at the head first on this thread.
    void add(std::function<QString()> check);
    // Runs and waits for every check added; the first problem found, or the empty text. meanwhile, when
    // given, is called between checks and every tenth of a second while waiting; what it throws ends the
    // wait (the checks still running are waited for by the destructor).
    QString finish(const std::function<void()>& meanwhile = {});

private:
    static constexpr std::size_t MaxWaiting = 64;

    void work();
    // Runs the check at the head of the queue with the lock released; the lock is held on entry and exit.
    void runNext(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<QString()>> m_queue;
    bool m_closing = false;
    int m_running = 0;
    QString m_problem;
    std::thread m_thread;
};
