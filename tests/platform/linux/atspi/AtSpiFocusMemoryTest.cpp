#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/linux/atspi/AtSpiFocusMemory.h"
#include "platform/memory/FakeClock.h"

namespace quorvane {
namespace {

using Standing = AtSpiFocusMemory::Standing;

AccessibleElement element(const std::string& path) {
    return {":1.7", "/org/a11y/atspi/accessible/" + path};
}

// The memory with each element's standing as the bus would tell it now; unlisted ones are focused.
struct AtSpiFocusMemoryTest : ::testing::Test {
    FakeClock clock;
    AtSpiFocusMemory memory{clock};
    std::map<std::string, Standing> standings;
    std::vector<std::string> asked;

    std::optional<std::string> recall() {
        asked.clear();
        const auto found = memory.recall([&](const AccessibleElement& candidate) {
            asked.push_back(candidate.path);
            const auto known = standings.find(candidate.path);
            return known == standings.end() ? Standing::focused : known->second;
        });
        if (!found) return std::nullopt;
        return found->path;
    }
};

TEST_F(AtSpiFocusMemoryTest, TheLatestFocusComesFirstAndPassedOverOnesAreSkipped) {
    EXPECT_EQ(recall(), std::nullopt);
    memory.report(element("field"), true);
    memory.report(element("pane"), true);
    EXPECT_EQ(recall(), element("pane").path);

    // Writer names its pane after the paragraph: the pane is passed over, the field stands.
    standings[element("pane").path] = Standing::passedOver;
    EXPECT_EQ(recall(), element("field").path);
    EXPECT_EQ(asked, (std::vector<std::string>{element("pane").path, element("field").path}));

    // Focused again: back in front, once only.
    memory.report(element("field"), true);
    standings.clear();
    EXPECT_EQ(recall(), element("field").path);
    standings[element("field").path] = Standing::passedOver;
    EXPECT_EQ(recall(), element("pane").path);
    EXPECT_EQ(asked.size(), 2u);

    memory.clear();
    EXPECT_EQ(recall(), std::nullopt);
    EXPECT_TRUE(asked.empty());
}

TEST_F(AtSpiFocusMemoryTest, ALostFocusStandsInOnlyForAShortWhile) {
    memory.report(element("entry"), true);
    memory.report(element("entry"), false);
    standings[element("entry").path] = Standing::unfocused;
    clock.advance(AtSpiFocusMemory::recentFocusMilliseconds / 1000.0);
    EXPECT_EQ(recall(), element("entry").path);
    clock.advance(0.002);
    EXPECT_EQ(recall(), std::nullopt);
    // Too old to be asked about at all.
    EXPECT_TRUE(asked.empty());

    // A second loss report does not move the time it was lost; a gain clears it.
    memory.report(element("other"), true);
    memory.report(element("other"), false);
    clock.advance(1.0);
    memory.report(element("other"), false);
    clock.advance(0.6);
    standings[element("other").path] = Standing::unfocused;
    EXPECT_EQ(recall(), std::nullopt);
    memory.report(element("other"), true);
    clock.advance(10.0);
    EXPECT_EQ(recall(), element("other").path);
}

TEST_F(AtSpiFocusMemoryTest, ALossCountsFromWhenItIsSeenOrReported) {
    // Gained before anyone listened, lost now: it had the focus until now, and ranks behind what is known.
    memory.report(element("known"), true);
    memory.report(element("before-us"), false);
    standings[element("known").path] = Standing::passedOver;
    standings[element("before-us").path] = Standing::unfocused;
    clock.advance(1.0);
    EXPECT_EQ(recall(), element("before-us").path);
    clock.advance(0.6);
    EXPECT_EQ(recall(), std::nullopt);

    // Found unfocused with no loss reported: lost from that lookup on, and the next lookup ages it.
    memory.report(element("silent"), true);
    standings[element("silent").path] = Standing::unfocused;
    clock.advance(30.0);
    EXPECT_EQ(recall(), element("silent").path);
    clock.advance(1.0);
    EXPECT_EQ(recall(), element("silent").path);
    clock.advance(0.6);
    EXPECT_EQ(recall(), std::nullopt);

    // Found focused again: its reported loss no longer counts.
    memory.report(element("back"), true);
    memory.report(element("back"), false);
    standings[element("back").path] = Standing::focused;
    EXPECT_EQ(recall(), element("back").path);
    clock.advance(5.0);
    EXPECT_EQ(recall(), element("back").path);
}

TEST_F(AtSpiFocusMemoryTest, KeepsOnlyTheLatestReports) {
    const std::size_t kept = AtSpiFocusMemory::reportedFocusLimit;
    for (std::size_t index = 0; index <= kept; ++index) memory.report(element(std::to_string(index)), true);
    for (const auto& path : {"0", "1", "2", "3", "4"}) standings[element(path).path] = Standing::passedOver;
    EXPECT_EQ(recall(), std::nullopt);
    ASSERT_EQ(asked.size(), kept);
    EXPECT_EQ(asked.front(), element(std::to_string(kept)).path);
    EXPECT_EQ(asked.back(), element("1").path);
}

}  // namespace
}  // namespace quorvane
