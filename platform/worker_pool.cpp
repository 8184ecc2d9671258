#include "platform/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One pooled thread's own wake-up, so that a piece of work for n threads
// wakes those n alone: a single signal for all would wake every thread the
// pool has, to find most of them not wanted, and they would queue for one
// lock on their way back to sleep.
struct Seat {
    std::mutex lock;
    std::condition_variable given;
    uint64_t generation = 0;  // counts the pieces of work given to this thread
    bool quitting = false;
};

struct WorkerPool {
    std::mutex lock;  // guards busy, threads and seats; held only to start work
    std::deque<Seat> seats;  // a deque: a seat never moves as more are made
    std::deque<std::thread> threads;
    const std::function<void(int32_t)>* body = nullptr;
    bool busy = false;
    // The bodies of the current work that have not returned; the last to
    // return wakes the caller waiting for them.
    std::atomic<int32_t> running{0};
    std::mutex doneLock;
    std::condition_variable workDone;

    // Stops and joins the threads when the process ends or the module goes.
    ~WorkerPool() {
        for (Seat& seat : seats) {
            {
                std::lock_guard<std::mutex> hold(seat.lock);
                seat.quitting = true;
            }
            seat.given.notify_one();
        }
        for (std::thread& t : threads) t.join();
    }

    void Loop(int32_t index, Seat& seat) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(seat.lock);
                seat.given.wait(hold, [&] { return seat.quitting || seat.generation != seen; });
                if (seat.quitting) return;
                seen = seat.generation;
            }
            (*body)(index);
            if (running.fetch_sub(1) == 1) {
                // Taken and let go so that a caller between its test and its wait hears it.
                { std::lock_guard<std::mutex> hold(doneLock); }
                workDone.notify_all();
            }
        }
    }
};

WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

}  // namespace

int32_t StartPooledWork(int32_t count, const std::function<void(int32_t)>& body) {
    WorkerPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.busy || count < 1) return 0;
    while (int32_t(pool.threads.size()) < count) {
        const int32_t index = int32_t(pool.threads.size());
        Seat* seat = &pool.seats.emplace_back();
        try {
            pool.threads.emplace_back([&pool, index, seat] { pool.Loop(index, *seat); });
        } catch (const std::system_error&) {
            pool.seats.pop_back();
            break;
        }
    }
    const int32_t n = std::min<int32_t>(count, int32_t(pool.threads.size()));
    if (n < 1) return 0;
    pool.busy = true;
    pool.body = &body;
    pool.running = n;
    for (int32_t i = 0; i < n; ++i) {
        Seat& seat = pool.seats[size_t(i)];
        {
            std::lock_guard<std::mutex> seatHold(seat.lock);
            ++seat.generation;
        }
        seat.given.notify_one();
    }
    return n;
}

void WaitForPooledWork() {
    WorkerPool& pool = Pool();
    {
        std::unique_lock<std::mutex> hold(pool.doneLock);
        pool.workDone.wait(hold, [&] { return pool.running.load() == 0; });
    }
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.busy = false;
    pool.body = nullptr;
}
