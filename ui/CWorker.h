// One worker thread of a window: runs a plain job and hands notifications to its window, either
// posted (queued, the worker goes on) or sent (the worker waits until the window has handled it).
//
// The window is the receiver of every notification, so one aimed at a destroyed window is dropped.
// The window never blocks on the worker while the worker waits inside a sent notification: a sent
// notification stops waiting once stop is requested, so f_stop_and_wait always returns.
#pragma once

#include <QObject>

#include <functional>
#include <stop_token>
#include <thread>

namespace varnexa::ui {

class CWorker
{
public:
    explicit CWorker(QObject* pWindow);
    ~CWorker(); // stops and waits

    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    void f_start(std::function<void(std::stop_token)> fnJob);

    // From the worker thread.
    void f_post(std::function<void()> fn);
    void f_send(std::function<void()> fn, const std::stop_token& stop);

    // From the window thread: ask the job to stop and wait for its thread to end.
    void f_stop_and_wait();

private:
    QObject* pWindow;
    std::jthread thread;
};

} // namespace varnexa::ui
