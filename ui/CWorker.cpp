#include "ui/CWorker.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace varnexa::ui {

CWorker::CWorker(QObject* pWin)
    : pWindow(pWin)
{
}

CWorker::~CWorker()
{
    f_stop_and_wait();
}

void CWorker::f_start(std::function<void(std::stop_token)> fnJob)
{
    f_stop_and_wait();
    thread = std::jthread(std::move(fnJob));
}

void CWorker::f_post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(pWindow, std::move(fn), Qt::QueuedConnection);
}

void CWorker::f_send(std::function<void()> fn, const std::stop_token& stop)
{
    struct Handled
    {
        std::mutex mutex; // guards bDone
        std::condition_variable_any cv;
        bool bDone = false;
    };
    auto pHandled = std::make_shared<Handled>();
    QMetaObject::invokeMethod(
        pWindow,
        [fn = std::move(fn), pHandled] {
            fn();
            std::lock_guard lock(pHandled->mutex);
            pHandled->bDone = true;
            pHandled->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pHandled->mutex);
    pHandled->cv.wait(lock, stop, [&] { return pHandled->bDone; });
}

void CWorker::f_stop_and_wait()
{
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

} // namespace varnexa::ui
