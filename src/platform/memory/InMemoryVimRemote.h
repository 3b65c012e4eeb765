#pragma once

// A Vim server for tests: serves the windows the test names, answers mode() with what it is told (or not at
// all), and records the keys it takes.

#include <map>
#include <string>
#include <vector>

#include "platform/VimRemote.h"

namespace quorvane {

class InMemoryVimRemote final : public VimRemote {
public:
    std::optional<std::string> serverFor(const ReturnTarget& target) override {
        const auto found = servers_.find(target.window);
        if (found == servers_.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::string> mode(const std::string& server) override {
        askedModes_.push_back(server);
        return mode_;
    }
    bool sendKeys(const std::string& server, std::string_view keys) override {
        if (!takesKeys_) return false;
        sent_.push_back({server, std::string(keys)});
        return true;
    }

    void serve(std::uint64_t window, std::string server) { servers_[window] = std::move(server); }
    // Nothing: mode() goes unanswered.
    void setMode(std::optional<std::string> mode) { mode_ = std::move(mode); }
    void setTakesKeys(bool takes) { takesKeys_ = takes; }

    struct Sent {
        std::string server;
        std::string keys;
        bool operator==(const Sent&) const = default;
    };
    const std::vector<Sent>& sent() const { return sent_; }
    const std::vector<std::string>& askedModes() const { return askedModes_; }

private:
    std::map<std::uint64_t, std::string> servers_;
    std::optional<std::string> mode_;
    bool takesKeys_ = true;
    std::vector<Sent> sent_;
    std::vector<std::string> askedModes_;
};

}  // namespace quorvane
