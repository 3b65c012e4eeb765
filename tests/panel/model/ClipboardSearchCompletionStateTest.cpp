/*
 * Tests the search field's ghost completion, the autocomplete manager's reading of the filter word
 * before the caret, and how filter chips are laid out, titled and removed from the query text. The
 * fixture chains in-memory defaults and an in-memory app catalog into an identity resolver, the
 * resolver into the manager, and the manager into the completion state. The members are
 * initialised in declaration order, so each one is declared after everything its constructor uses.
 * Completion tests drive the state with textChanged, caretMoved, selectionChanged and acceptGhost,
 * then read ghostSuffix.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardDetailPreparedText.h"
#include "panel/model/ClipboardFilterChipsPresentation.h"
#include "panel/model/ClipboardSearchCompletionState.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "search/ClipboardSearchQueryParser.h"

namespace quorvane {
namespace {

// The size is read before the move because a moved-from string's contents are unspecified. The
// caret then sits after the last UTF-16 unit, as if the user had just typed it.
ClipboardSearchFieldState typedAtEnd(std::u16string text) {
    ClipboardSearchFieldState field;
    field.cursor = text.size();
    field.text = std::move(text);
    return field;
}

class ClipboardSearchCompletionStateTest : public ::testing::Test {
protected:
    // The resolver's lambda reads running each time it is called rather than copying it now, so a
    // test can assign running after construction and the manager still sees it.
    ClipboardSearchCompletionStateTest()
        : resolver(
              catalog, [this] { return running; }, "en_US.UTF-8"),
          manager(defaults, &resolver),
          completion(manager) {}

    InMemoryUserDefaults defaults;
    InMemoryApplicationCatalog catalog;
    std::vector<ClipboardAppIdentityResolver::Candidate> running;
    ClipboardAppIdentityResolver resolver;
    ClipboardSearchAutoCompleteManager manager;
    ClipboardSearchCompletionState completion;
};

TEST_F(ClipboardSearchCompletionStateTest, ContextIsTheFilterWordBeforeTheCaret) {
    using Manager = ClipboardSearchAutoCompleteManager;
    using Kind = ClipboardSearchFilterKind;
    // "hello type:js" is 13 units long, so the caret is at the end and the value is the two
    // letters after the colon.
    EXPECT_EQ(Manager::autoCompleteContext(u"hello type:js", 13),
              (ClipboardAutoCompleteContext{Kind::type, "js"}));
    // The two spaces after "app:" are skipped, and the caret at 10 ends the value as "fire".
    EXPECT_EQ(Manager::autoCompleteContext(u"app:  fire", 10),
              (ClipboardAutoCompleteContext{Kind::app, "fire"}));
    EXPECT_EQ(Manager::autoCompleteContext(u"before:", 7), (ClipboardAutoCompleteContext{Kind::before, ""}));
    // No word boundary is required in front of the filter word.
    EXPECT_EQ(Manager::autoCompleteContext(u"subtype:x", 9), (ClipboardAutoCompleteContext{Kind::type, "x"}));
    // Only the text before the caret counts.
    EXPECT_EQ(Manager::autoCompleteContext(u"type:json rest", 7),
              (ClipboardAutoCompleteContext{Kind::type, "js"}));
    // The filter word is matched case-sensitively, a space after the value ends the context, and a
    // caret at 0 leaves no text before it, so all three give nothing.
    EXPECT_FALSE(Manager::autoCompleteContext(u"Type:te", 7));
    EXPECT_FALSE(Manager::autoCompleteContext(u"type:a b", 8));
    EXPECT_FALSE(Manager::autoCompleteContext(u"type:", 0));
}

TEST_F(ClipboardSearchCompletionStateTest, GhostCompletesTheTypedValueAndTabTakesItIn) {
    // The typed "Te" matches the Text candidate case-insensitively, and only the untyped rest "xt"
    // becomes the ghost.
    EXPECT_TRUE(completion.textChanged(typedAtEnd(u"type:Te")));
    EXPECT_EQ(completion.ghostSuffix(), u"xt");
    // acceptGhost appends the ghost to the given text and clears it. The state then stays
    // suppressed, so a second accept returns nothing until the text changes again.
    const auto accepted = completion.acceptGhost(u"type:Te");
    EXPECT_EQ(accepted, std::optional<std::u16string>(u"type:Text"));
    EXPECT_EQ(completion.ghostSuffix(), u"");
    EXPECT_TRUE(completion.isSuppressed());
    EXPECT_FALSE(completion.acceptGhost(u"type:Text"));

    // The next character typed at the end may show a new ghost.
    completion.textChanged(typedAtEnd(u"type:Text after:y"));
    // The new text lifts the suppression, and the trailing "after:y" completes toward "yesterday".
    EXPECT_EQ(completion.ghostSuffix(), u"esterday");
}

TEST_F(ClipboardSearchCompletionStateTest, FilterWordWithoutValueShowsTheWholeFirstCandidate) {
    // With an empty value, the ghost is the parser's first type candidate for an empty prefix,
    // converted to UTF-8 for the comparison.
    completion.textChanged(typedAtEnd(u"type:"));
    EXPECT_EQ(utf8FromUtf16(completion.ghostSuffix()),
              ClipboardSearchQueryParser::typeFilterCandidates("", defaults)[0]);
}

TEST_F(ClipboardSearchCompletionStateTest, NoGhostAwayFromTheEndOrWhileComposing) {
    ClipboardSearchFieldState middle = typedAtEnd(u"type:te");
    // A caret at 3 is inside the text, so no ghost is shown.
    middle.cursor = 3;
    completion.textChanged(middle);
    EXPECT_EQ(completion.ghostSuffix(), u"");

    ClipboardSearchFieldState composing = typedAtEnd(u"type:te");
    composing.hasMarkedText = true;
    // While an input method holds marked text, textChanged reports false and shows nothing.
    EXPECT_FALSE(completion.textChanged(composing));
    EXPECT_EQ(completion.ghostSuffix(), u"");

    completion.textChanged(typedAtEnd(u"type:te"));
    EXPECT_EQ(completion.ghostSuffix(), u"xt");
    completion.caretMoved();
    EXPECT_EQ(completion.ghostSuffix(), u"");

    completion.textChanged(typedAtEnd(u"type:tex"));
    ClipboardSearchFieldState selecting = typedAtEnd(u"type:tex");
    // Selecting two units with the caret at 6 clears the ghost even though the text still ends in
    // a completable value.
    selecting.selectionLength = 2;
    selecting.cursor = 6;
    completion.selectionChanged(selecting);
    EXPECT_EQ(completion.ghostSuffix(), u"");

    // A candidate equal to the prefix leaves nothing to show.
    completion.textChanged(typedAtEnd(u"type:text"));
    EXPECT_EQ(completion.ghostSuffix(), u"");
}

TEST_F(ClipboardSearchCompletionStateTest, AppFilterFallsBackToRunningApplications) {
    // The app comes from the catalog and the running list together, and "fir" completes to "efox".
    catalog.install("org.mozilla.firefox", "Firefox");
    running = {{"org.mozilla.firefox", "Firefox"}};
    completion.textChanged(typedAtEnd(u"app:fir"));
    EXPECT_EQ(completion.ghostSuffix(), u"efox");

    ClipboardHistoryIndexSnapshot item;
    item.bundleIdentifier = " org.kde.kate ";
    // Two identical snapshots with a padded bundle identifier yield one trimmed entry. It is
    // listed ahead of the running app's identifier.
    manager.updateAppSuggestions({item, item});
    EXPECT_EQ(manager.appSuggestionBundleIdentifiers(),
              (std::vector<std::string>{"org.kde.kate", "org.mozilla.firefox"}));
}

TEST(ClipboardFilterChipsPresentationTest, ChipsStandInOneRow) {
    using Chips = ClipboardFilterChipsPresentation;
    EXPECT_EQ(Chips::intrinsicSize({}), Chips::Size{});
    EXPECT_FALSE(Chips::intrinsicSize({}).height);
    // Widths 40 and 30 become frames 64 and 54 wide, so each chip adds 24. The second frame starts
    // at 70, which is 64 plus a gap of 6, and the intrinsic width is 70 + 54 = 124, with height
    // 20.
    const auto frames = Chips::chipFrames({40, 30});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (ClipboardLayoutRect{0, 0, 64, 20}));
    EXPECT_EQ(frames[1], (ClipboardLayoutRect{70, 0, 54, 20}));
    EXPECT_EQ(Chips::intrinsicSize({40, 30}), (Chips::Size{124, 20}));
    EXPECT_EQ(Chips::backgroundAlpha(false, false), 0.12);
    EXPECT_EQ(Chips::backgroundAlpha(false, true), 0.2);
    EXPECT_EQ(Chips::backgroundAlpha(true, false), 0.15);
    EXPECT_EQ(Chips::backgroundAlpha(true, true), 0.25);
}

TEST(ClipboardFilterChipsPresentationTest, ChipTitlesAreInTheLanguageAndCapitaliseOnlyTypes) {
    using Kind = ClipboardSearchFilterKind;
    const auto title = [](Kind kind, std::string value, AppLanguage language) {
        // The lambda fills the filter's last field with "t:" plus the value, which lets the
        // comparisons show that the chip title comes from the kind and value alone.
        return ClipboardFilterChipsPresentation::chipTitle({kind, value, false, "t:" + value}, language);
    };
    const auto english = AppLanguage::english;
    const auto chinese = AppLanguage::simplifiedChinese;
    // Type values are uppercased, non-ASCII letters included (idées becomes IDÉES), while app and
    // date values keep their case.
    EXPECT_EQ(title(Kind::type, "GitHub PR", english), "Type: GITHUB PR");
    EXPECT_EQ(title(Kind::type, "Image", english), "Type: IMAGE");
    EXPECT_EQ(title(Kind::type, "idées", english), "Type: IDÉES");
    EXPECT_EQ(title(Kind::app, "safari", english), "App: safari");
    EXPECT_EQ(title(Kind::after, "week", english), "After: week");
    EXPECT_EQ(title(Kind::before, "today", english), "Before: today");
    // In Chinese, known type names are translated, an unknown one such as json is uppercased, and
    // the separator is the full-width colon.
    EXPECT_EQ(title(Kind::type, "Image", chinese), "类型：图片");
    EXPECT_EQ(title(Kind::type, "Text", chinese), "类型：文本");
    EXPECT_EQ(title(Kind::type, "json", chinese), "类型：JSON");
    EXPECT_EQ(title(Kind::app, "Safari", chinese), "应用：Safari");
    EXPECT_EQ(title(Kind::before, "today", chinese), "之前：today");
    // A value holding the prefix's own separator keeps it.
    EXPECT_EQ(title(Kind::app, "a: b", chinese), "应用：a: b");
    // In English the chip reads exactly as the filter's own title.
    for (const ClipboardSearchFilter& filter : {ClipboardSearchFilter{Kind::type, "idées", false, ""},
                                                ClipboardSearchFilter{Kind::type, "Image", true, ""},
                                                ClipboardSearchFilter{Kind::app, "xterm", false, ""},
                                                ClipboardSearchFilter{Kind::after, "week", false, ""}})
        EXPECT_EQ(ClipboardFilterChipsPresentation::chipTitle(filter, english), filter.chipTitle());
}

TEST(ClipboardFilterChipsPresentationTest, RemovingAChipTakesItsTokenOutOfTheText) {
    InMemoryUserDefaults defaults;
    const std::string query = "hello type:json app: kate";
    // The parser yields two explicit filters, and "app: kate" counts as one even with a space
    // after the colon.
    const auto parsed = ClipboardSearchQueryParser::parse(query, defaults);
    ASSERT_EQ(parsed.explicitFilters.size(), 2u);
    const std::string withoutType =
        ClipboardFilterChipsPresentation::searchTextRemoving(parsed.explicitFilters[0], query, defaults);
    // Removing the type token also removes one adjacent space, so no double space is left behind.
    EXPECT_EQ(withoutType, "hello app: kate");
    const auto reparsed = ClipboardSearchQueryParser::parse(withoutType, defaults);
    ASSERT_EQ(reparsed.explicitFilters.size(), 1u);
    EXPECT_EQ(reparsed.explicitFilters[0].kind, ClipboardSearchFilterKind::app);
    EXPECT_EQ(ClipboardFilterChipsPresentation::searchTextRemoving(reparsed.explicitFilters[0], withoutType,
                                                                   defaults),
              "hello");
}

}  // namespace
}  // namespace quorvane
