#pragma once

// A job queue for tests that runs each job at once, inside async(), on the caller's thread: the monitor's
// capture steps are over when the tick that took the copy returns. Main thread only.

#include <functional>

#include "base/JobQueue.h"

namespace quorvane::testing {

class InlineJobQueue final : public JobQueue {
public:
    void async(std::function<void()> job) override {
        ++depth_;
        // Counted out also when the job throws, so isCurrent() never stays true.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        job();
    }
    // True inside a job, as for a worker queue.
    bool isCurrent() const override { return depth_ > 0; }

private:
    int depth_ = 0;
};

}  // namespace quorvane::testing
