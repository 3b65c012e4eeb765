#include <gtest/gtest.h>

#include "platform/DevicePixels.h"
#include "platform/linux/atspi/AtSpiMisplacedPane.h"

namespace quorvane {
namespace {

// LibreOffice Writer 7.4 (gtk3) under openbox, two lines typed, the caret after the second: what the bus
// reported (Writer's units) and where Writer drew the caret (X server pixels, found in a screenshot).
struct WriterSighting {
    const char* name;
    ProgramWindowPlacement placement;
    std::vector<ScreenRect> chain;  // the caret's paragraph, the root pane, its parent, the window
    ScreenRect caret;
    ScreenPoint drawnCaretTop;
};

std::vector<WriterSighting> writerSightings() {
    return {
        {"scale 1, not maximized",
         {std::nullopt, {300, 200, 1600, 1000}, {299, 180, 1602, 1025}, std::nullopt},
         {{667, 417, 793, 18}, {300, 200, 1600, 975}, {300, 225, 1600, 975}, {299, 180, 1602, 1025}},
         {874, 417, 2, 18},
         {876, 442}},
        {"scale 2, not maximized",
         {std::nullopt, {300, 200, 1600, 1000}, {299, 180, 1602, 1025}, std::nullopt},
         {{169, 317, 708, 18}, {150, 100, 800, 475}, {150, 125, 800, 475}, {149, 90, 802, 513}},
         {377, 317, 2, 18},
         {759, 684}},
        {"scale 2, maximized",
         {std::nullopt, {0, 19, 2560, 1581}, {0, 0, 2560, 1600}, std::nullopt},
         {{207, 226, 793, 18}, {0, 9, 1280, 766}, {0, 34, 1280, 766}, {0, 0, 1280, 800}},
         {414, 226, 2, 18},
         {833, 503}},
    };
}

TEST(AtSpiMisplacedPaneTest, PutsWritersCaretWhereWriterDrawsIt) {
    for (const WriterSighting& seen : writerSightings()) {
        SCOPED_TRACE(seen.name);
        const auto units = programUnits(seen.chain.back(), seen.placement);
        ASSERT_TRUE(units.has_value());
        // As reported, the caret is a menu bar (25 units) above the drawn one.
        const ScreenRect asReported = units->devicePixels(seen.caret);
        EXPECT_GE(seen.drawnCaretTop.y - asReported.y, 24 * units->scale);

        const auto by = AtSpiMisplacedPane::shiftAlong(seen.chain);
        ASSERT_TRUE(by.has_value());
        EXPECT_EQ(*by, (ScreenPoint{0, 25}));
        const ScreenRect moved{seen.caret.x + by->x, seen.caret.y + by->y, seen.caret.width,
                               seen.caret.height};
        const ScreenRect shown = units->devicePixels(moved);
        EXPECT_NEAR(shown.y, seen.drawnCaretTop.y, 2);
        EXPECT_NEAR(shown.x, seen.drawnCaretTop.x, 6);
    }
}

// What other programs report: children inside their parents, a viewport's content larger than it, panes
// of the same size side by side. None is moved.
TEST(AtSpiMisplacedPaneTest, LeavesWellPlacedTreesAlone) {
    // Same size, same place (a GTK scrolled window and its view).
    EXPECT_FALSE(AtSpiMisplacedPane::shift({10, 20, 400, 300}, {10, 20, 400, 300}));
    // Rounding of a scaled size, in place.
    EXPECT_FALSE(AtSpiMisplacedPane::shift({10, 20, 400, 300}, {10, 20, 401, 299}));
    // A smaller child anywhere inside, and a document taller than its viewport, scrolled.
    EXPECT_FALSE(AtSpiMisplacedPane::shift({10, 20, 400, 300}, {30, 60, 200, 18}));
    EXPECT_FALSE(AtSpiMisplacedPane::shift({10, 20, 400, 300}, {10, -500, 400, 3000}));
    // The same size far away: another layout, not a menu bar's height.
    EXPECT_FALSE(AtSpiMisplacedPane::shift({10, 20, 400, 300}, {10, 400, 400, 300}));
    // Nothing to compare with.
    EXPECT_FALSE(AtSpiMisplacedPane::shift({0, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_FALSE(AtSpiMisplacedPane::shiftAlong({}));
    EXPECT_FALSE(AtSpiMisplacedPane::shiftAlong({{0, 0, 10, 10}}));
    // The first misplaced pane up the chain decides, sideways too.
    EXPECT_EQ(AtSpiMisplacedPane::shiftAlong(
                  {{5, 5, 10, 10}, {0, 0, 100, 100}, {8, 0, 100, 100}, {0, 40, 100, 100}}),
              (ScreenPoint{8, 0}));
}

// Writer 7.4 on its GTK 3 plugin at GDK_SCALE=2 under openbox, a line typed: the root pane as reported, the
// X window, the caret's box as reported and the top of the caret as drawn (found in a screenshot).
TEST(AtSpiMisplacedPaneTest, PutsWritersCaretWhereItsGtkPluginDrawsIt) {
    struct Sighting {
        const char* name;
        ScreenRect rootPane;
        ScreenRect client;
        ScreenRect caret;
        ScreenPoint drawnCaretTop;
    };
    for (const Sighting& seen :
         {Sighting{"not maximized", {20, 10, 560, 375}, {40, 20, 1120, 800}, {143, 58, 2, 9}, {290, 168}},
          Sighting{"maximized", {0, 9, 640, 478}, {0, 19, 1280, 1005}, {163, 57, 2, 9}, {330, 167}}}) {
        SCOPED_TRACE(seen.name);
        const auto units = AtSpiMisplacedPane::unitsBelowMenuBar(seen.rootPane, seen.client);
        ASSERT_TRUE(units.has_value());
        EXPECT_EQ(units->scale, 2);
        const ScreenRect shown = units->devicePixels(seen.caret);
        // The box is the line's, a little taller than the bar drawn in it.
        EXPECT_LE(shown.y, seen.drawnCaretTop.y);
        EXPECT_GE(shown.y, seen.drawnCaretTop.y - 4);
        EXPECT_NEAR(shown.x, seen.drawnCaretTop.x, 6);
    }
}

TEST(AtSpiMisplacedPaneTest, LeavesPanesThatFillTheirWindowAlone) {
    // The whole window, as most programs' panes do.
    EXPECT_FALSE(AtSpiMisplacedPane::unitsBelowMenuBar({20, 10, 560, 400}, {40, 20, 1120, 800}));
    // Short by a menu bar but already below it, or narrower than the window.
    EXPECT_FALSE(AtSpiMisplacedPane::unitsBelowMenuBar({20, 35, 560, 375}, {40, 20, 1120, 800}));
    EXPECT_FALSE(AtSpiMisplacedPane::unitsBelowMenuBar({20, 10, 500, 375}, {40, 20, 1120, 800}));
    // Short by far more than a menu bar, and nothing to compare.
    EXPECT_FALSE(AtSpiMisplacedPane::unitsBelowMenuBar({20, 10, 560, 200}, {40, 20, 1120, 800}));
    EXPECT_FALSE(AtSpiMisplacedPane::unitsBelowMenuBar({0, 0, 0, 0}, {40, 20, 1120, 800}));
    // At a scale of 1 too.
    const auto units = AtSpiMisplacedPane::unitsBelowMenuBar({40, 20, 1120, 775}, {40, 20, 1120, 800});
    ASSERT_TRUE(units.has_value());
    EXPECT_EQ(units->devicePixels({100, 100, 2, 18}), (ScreenRect{100, 125, 2, 18}));
}

}  // namespace
}  // namespace quorvane
