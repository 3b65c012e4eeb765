#pragma once

// A Vim server for tests: serves the windows the test names, answers mode() with what it is told (or not at
// all), and records the keys it takes. Like a real one it answers on the main queue some time later: an
// answer after the delay the test sets, no answer once the deadline has passed. Destroyed with requests
// outstanding, it completes them unanswered.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/VimRemote.h"

namespace quorvane {

class InMemoryVimRemote final : public VimRemote {
public:
    explicit InMemoryVimRemote(MainQueue& mainQueue) : mainQueue_(mainQueue) {}
    ~InMemoryVimRemote() override {
        for (auto& [id, request] : pending_) {
            request.timer.cancel();
            mainQueue_.post(std::move(request.unanswered));
        }
    }
    InMemoryVimRemote(const InMemoryVimRemote&) = delete;
    InMemoryVimRemote& operator=(const InMemoryVimRemote&) = delete;

    void serverFor(const ReturnTarget& target, TextCompletion completion) override {
        const auto found = servers_.find(target.window);
        std::optional<std::string> server;
        if (found != servers_.end()) server = found->second;
        answer(answerDelay_, completion, [completion, server] { completion(server); });
    }
    void mode(const std::string& server, TextCompletion completion) override {
        askedModes_.push_back(server);
        const auto mode = mode_;
        answer(mode ? answerDelay_ : answerDeadline, completion, [completion, mode] { completion(mode); });
    }
    void sendKeys(const std::string& server, std::string_view keys, KeysCompletion completion) override {
        if (!takesKeys_) {
            answer(answerDeadline, completion, [completion] { completion(false); });
            return;
        }
        answer(answerDelay_, completion, [this, completion, sent = Sent{server, std::string(keys)}] {
            sent_.push_back(sent);
            completion(true);
        });
    }

    void serve(std::uint64_t window, std::string server) { servers_[window] = std::move(server); }
    // Nothing: mode() goes unanswered.
    void setMode(std::optional<std::string> mode) { mode_ = std::move(mode); }
    void setTakesKeys(bool takes) { takesKeys_ = takes; }
    // Seconds before an answer arrives.
    void setAnswerDelay(double seconds) { answerDelay_ = seconds; }

    struct Sent {
        std::string server;
        std::string keys;
        bool operator==(const Sent&) const = default;
    };
    const std::vector<Sent>& sent() const { return sent_; }
    const std::vector<std::string>& askedModes() const { return askedModes_; }
    // Requests not answered yet.
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        Timer timer;
        std::function<void()> unanswered;
    };

    template <class Completion>
    void answer(double delay, const Completion& completion, std::function<void()> answered) {
        const std::uint64_t id = nextId_++;
        Pending& request = pending_[id];
        request.unanswered = [completion] { completion({}); };
        request.timer = mainQueue_.postAfter(delay, [this, id, answered = std::move(answered)] {
            pending_.erase(id);
            answered();
        });
    }

    MainQueue& mainQueue_;
    std::map<std::uint64_t, std::string> servers_;
    std::optional<std::string> mode_;
    bool takesKeys_ = true;
    double answerDelay_ = 0.02;
    std::vector<Sent> sent_;
    std::vector<std::string> askedModes_;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextId_ = 0;
};

}  // namespace quorvane
