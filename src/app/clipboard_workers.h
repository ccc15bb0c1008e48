#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace orvane::detail {

// The worker threads of a clipboard source, one per read. Finished ones are let go at the next
// start; the rest are asked to stop and joined when the pool goes, so each must look at its
// stop token often.
class ClipboardWorkers {
public:
    ClipboardWorkers() = default;
    ClipboardWorkers(const ClipboardWorkers&) = delete;
    ClipboardWorkers& operator=(const ClipboardWorkers&) = delete;
    ~ClipboardWorkers() {
        for (Worker& w : workers_) {
            w.thread.request_stop();
        }
        workers_.clear();
    }

    void start(std::function<void(std::stop_token)> work) {
        workers_.remove_if([](const Worker& w) { return w.finished->load(); });
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread([work = std::move(work), finished](std::stop_token stop) {
            work(std::move(stop));
            finished->store(true);
        });
        workers_.push_back(Worker{std::move(thread), std::move(finished)});
    }

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::list<Worker> workers_;
};

} // namespace orvane::detail
