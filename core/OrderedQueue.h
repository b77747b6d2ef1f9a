// The one hand-over of the pipelines: items made in order by one thread, worked on by any thread
// in any order, and handed back to the making thread in the order made.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace varnexa {

// One thread, the owner, puts items (f_put) and takes them out again (f_pop); the workers take
// each item once (f_take), work on it outside the lock and hand it back (f_finish). At most
// iWindow items (at least 1) are between f_put and f_pop at once, so what they hold stays
// bounded: the owner puts while f_has_room. The owner never waits for a thread that may not
// exist: given fnWorkHere, f_pop works on untaken items itself while the oldest item is not
// finished.
// A thread waits only for what it needs (a worker for an item, the owner for the oldest one), so
// one hand-over costs a lock and at most one wake-up.
template <class Item> class OrderedQueue
{
public:
    struct Slot
    {
        Item item;
        bool bFinished = false;
    };

    explicit OrderedQueue(size_t iWindow)
        : iMaxWindow(std::max<size_t>(iWindow, 1))
    {
    }
    OrderedQueue(const OrderedQueue&) = delete;
    OrderedQueue& operator=(const OrderedQueue&) = delete;

    // Owner only.
    bool f_has_room() const
    {
        std::lock_guard lock(mutex);
        return dqSlots.size() < iMaxWindow;
    }

    // Owner only.
    void f_put(Item item)
    {
        std::lock_guard lock(mutex);
        dqSlots.push_back(Slot{std::move(item)});
        if (iIdle > 0) {
            cvWork.notify_one();
        }
    }

    // The oldest item no thread has taken, waiting for one; nullptr when stop is requested first.
    Slot* f_take(const std::stop_token& stop)
    {
        std::unique_lock lock(mutex);
        ++iIdle;
        const bool bTaken = cvWork.wait(lock, stop, [&] { return iTaken < dqSlots.size(); });
        --iIdle;
        return bTaken ? &dqSlots[iTaken++] : nullptr;
    }

    void f_finish(Slot& slot)
    {
        std::lock_guard lock(mutex);
        slot.bFinished = true;
        if (bOwnerWaiting && &slot == &dqSlots.front()) {
            cvFinished.notify_one();
        }
    }

    // Owner only: the oldest item once it is finished; nothing when the queue is empty or stop
    // is requested first.
    std::optional<Item> f_pop(const std::stop_token& stop, const std::function<void(Item&)>& fnWorkHere = {})
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (dqSlots.empty()) {
                return std::nullopt;
            }
            if (dqSlots.front().bFinished) {
                std::optional<Item> item(std::move(dqSlots.front().item));
                dqSlots.pop_front();
                --iTaken;
                return item;
            }
            if (fnWorkHere && iTaken < dqSlots.size()) {
                Slot& slot = dqSlots[iTaken++];
                lock.unlock();
                fnWorkHere(slot.item);
                lock.lock();
                slot.bFinished = true;
                continue;
            }
            bOwnerWaiting = true;
            const bool bFinished = cvFinished.wait(lock, stop, [&] { return dqSlots.front().bFinished; });
            bOwnerWaiting = false;
            if (!bFinished) {
                return std::nullopt;
            }
        }
    }

private:
    const size_t iMaxWindow;
    mutable std::mutex mutex; // guards everything below; an item belongs to its taker until finished
    std::condition_variable_any cvWork, cvFinished;
    std::deque<Slot> dqSlots; // in the order put; the first iTaken have been taken
    size_t iTaken = 0;
    size_t iIdle = 0; // workers waiting in f_take
    bool bOwnerWaiting = false;
};

} // namespace varnexa
