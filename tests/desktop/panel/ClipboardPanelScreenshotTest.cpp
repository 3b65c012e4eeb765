// The centred panel as its controller shows it, on a real X display, photographed with results, empty and
// while a filter suggestion is offered, in light and dark palettes, English and Chinese. The pictures land in
// the build folder ("screenshots/") for review; each state is checked before its picture is taken.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "desktop/support/CentredPanelFixture.h"
#include "desktop/support/DesktopSession.h"
#include "l10n/StandardAppLanguage.h"
#include "panel/model/ClipboardDetailViewModel.h"
#include "panel/model/ClipboardTextHead.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/PanelControllers.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardSearchFilterChipView.h"
#include "panel/widgets/ClipboardSearchFilterChipsContainerView.h"
#include "panel/widgets/ClipboardSearchRowView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "platform/Clock.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "support/PictureBytes.h"
#include "support/QtTestApplication.h"
#include "ui/KeyablePanel.h"
#include "ui/TransientScrollBars.h"
namespace quorvane {
namespace {

using testing::DesktopSession;

// Answers from the fake history: the recent entries, or those whose text contains the query.
class HistorySearchService final : public ClipboardSearchServiceProtocol {
public:
    // Holds both by reference, so the fake history and the main queue must outlive this service.
    HistorySearchService(MainQueue& queue, testing::FakeHistoryManager& history)
        : history_(history), queue_(queue) {}

    // Recent entries are whatever search returns for an empty query, paged the same way.
    void fetchRecent(std::int64_t limit, std::int64_t offset, PageCompletion completion) override {
        search("", limit, offset, std::move(completion));
    }
    void search(std::string query, std::int64_t limit, std::int64_t offset,
                PageCompletion completion) override {
        // Matching is a case-sensitive substring test on searchText, in the order the fake history
        // holds its entries. Filter syntax such as "type:image" is not interpreted here.
        std::vector<ClipboardHistoryIndexSnapshot> matches;
        for (const auto& entry : history_.entries) {
            if (entry.searchText.find(query) != std::string::npos) matches.push_back(entry);
        }
        ClipboardSearchPage page;
        // Slices the matches by offset and limit. For example, with 6 matches, offset 0 and limit
        // 4, items 0 to 3 are returned and hasMore is true because 6 > 4. With offset 4, items 4
        // and 5 are returned and hasMore is false.
        for (std::int64_t i = offset; i < std::int64_t(matches.size()) && i < offset + limit; ++i)
            page.items.push_back(matches[i]);
        page.hasMore = std::int64_t(matches.size()) > offset + limit;
        // The completion is posted to the main queue rather than called here, so results arrive
        // later. The tests pump events with processEventsUntil until the list shows them.
        queue_.post([completion = std::move(completion), page = std::move(page)] {
            completion(ClipboardSearchResult<ClipboardSearchPage>::success(page));
        });
    }
    // The rebuild completion is dropped and never called. Stats and metrics answer at once with
    // default-constructed values.
    void rebuildIndex(RebuildCompletion) override {}
    void indexStats(StatsCompletion completion) override { completion({}); }
    void runtimeMetrics(MetricsCompletion completion) override { completion({}); }

private:
    testing::FakeHistoryManager& history_;
    MainQueue& queue_;
};

// Each run gets a (dark, chinese) pair. The base fixture provides the controller_, viewModel_,
// history_, clock_ and defaults_ members used below.
class ClipboardPanelScreenshotTest
    : public testing::CentredPanelFixture<HistorySearchService,
                                          ::testing::TestWithParam<std::tuple<bool, bool>>> {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        // Fixes the style, palette and font, so the pictures of one state differ only by palette
        // and language.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        dark_ = std::get<0>(GetParam());
        chinese_ = std::get<1>(GetParam());
        QApplication::setPalette(dark_ ? testing::darkTestPalette() : testing::lightTestPalette());
        QFont font("DejaVu Sans");
        font.setPointSizeF(10);
        QApplication::setFont(font);
        // Written before StandardAppLanguage reads the defaults and before the controller is
        // built, so Chinese runs start in zh-Hans. English runs leave the key unset.
        if (chinese_) defaults_.set(AppLanguage::defaultsKey, std::string("zh-Hans"));
        language_ = std::make_unique<StandardAppLanguage>(defaults_);
        // Creates the folder and any missing parents; without it, image.save in save() would fail.
        QDir().mkpath(QUORVANE_SCREENSHOT_DIR);

        // Entry times are "now" on the fixture clock minus an age in seconds. The list order comes
        // from insertion order, not from these ages.
        const double now = clock_.now().timeIntervalSince1970;
        const auto add = [&](std::string id, std::string text, double ago) {
            ClipboardHistoryIndexSnapshot entry;
            entry.id = id;
            entry.preview = text;
            entry.searchText = text;
            entry.createdAt = Date(now - ago);
            entry.bundleIdentifier = "org.example.Editor";
            history_->entries.push_back(entry);
            ClipboardHistoryContentSnapshot content;
            content.id = id;
            content.content = text;
            history_->contents[id] = content;
        };
        // Six entries in all, which is the item count the tests wait for. "beta" is pushed first,
        // so the list shows it first.
        add("beta", "beta: release notes for the centred panel", 20);
        add("alpha", "alpha https://example.com/quorvane/alpha", 300);
        add("zh", "北京的天气很好，今天适合出去走走。", 4000);
        add("sql", "SELECT id, name FROM users WHERE active = 1 ORDER BY name", 90000);
        add("note", "Meeting notes: ship the panel, then review the floating panel placement.", 700000);
        // A heading plus 60 numbered lines, enough to make the detail pane scroll. Only this entry
        // contains "checklist", which LongEntry searches for.
        std::string longText = "Release checklist\n";
        for (int line = 1; line <= 60; ++line)
            longText += std::to_string(line) + ". verify the panel on a small screen, 发布前检查\n";
        add("long", longText, 800000);

        // Built last, so the controller starts with the complete history and the chosen language.
        buildController();
    }
    void TearDown() override {
        // The base teardown runs first, so language_ still exists while whatever that teardown
        // destroys is torn down.
        CentredPanelFixture::TearDown();
        language_.reset();
    }

    // The cast is unchecked; it assumes the controller's window is a ClipboardPanel.
    ClipboardPanel& centredPanel() { return static_cast<ClipboardPanel&>(controller_->window()); }

    // Grabs the whole top-level window and writes it as, for example,
    // "<dir>/centred-panel-results-dark-zh.png" for state "results" in a dark Chinese run.
    void save(const QString& state) {
        QWidget* window = centredPanel().window();
        const QString name =
            QStringLiteral("%1/centred-panel-%2-%3-%4.png")
                .arg(QUORVANE_SCREENSHOT_DIR, state, dark_ ? "dark" : "light", chinese_ ? "zh" : "en");
        const QImage image = window->grab().toImage();
        // A failed ASSERT in this void helper only returns from save; the test itself goes on.
        ASSERT_TRUE(image.save(name)) << name.toStdString();
    }
    // Lists a text entry above the others, with `text` as its content.
    void addFirst(const std::string& id, const std::string& preview, const std::string& text,
                  Date createdAt) {
        // Unlike add in SetUp, the searchable text is the preview and not the content. The entry
        // is inserted at the front, so it is listed first.
        ClipboardHistoryIndexSnapshot entry;
        entry.id = id;
        entry.preview = preview;
        entry.searchText = preview;
        entry.createdAt = createdAt;
        history_->entries.insert(history_->entries.begin(), entry);
        ClipboardHistoryContentSnapshot content;
        content.id = id;
        content.content = text;
        history_->contents[id] = content;
    }
    // What typing `text` into the search field reports, without depending on where the keyboard focus is.
    void type(const QString& text) {
        // The field and the controller are updated separately. The field shows the query and the
        // controller runs the search, with no key events involved.
        centredPanel().searchField()->replaceText(text);
        controller_->searchTextDidChange(text.toStdString());
    }

    // Read from the test parameter in SetUp; both default to false until then.
    bool dark_ = false;
    bool chinese_ = false;
    std::unique_ptr<StandardAppLanguage> language_;
};

TEST_P(ClipboardPanelScreenshotTest, WithResults) {
    controller_->showPanel();
    auto& list = controller_->resultList();
    // Waits for the posted search results to list all six entries and for the detail pane to show
    // one of them.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return list.state().items().size() == 6 &&
               centredPanel().detailView().currentDisplayedItemId().has_value();
    }));
    EXPECT_EQ(list.state().items().front().id, "beta");
    EXPECT_TRUE(centredPanel().primaryTipButton()->isVisible());
    // A short extra pump so pending repaints are drawn before the grab.
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("results");
}

TEST_P(ClipboardPanelScreenshotTest, NothingFound) {
    controller_->showPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return controller_->resultList().state().items().size() == 6; }));
    // No entry's searchText contains "zzz", so the list must empty.
    type("zzz");
    // Allows up to 15 seconds. On failure it prints the list size, loading flag and search text to
    // show which condition stalled.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return viewModel_->searchText() == "zzz" && controller_->resultList().state().items().empty();
        },
        std::chrono::seconds(15)))
        << "listed: " << controller_->resultList().state().items().size()
        << ", loading: " << viewModel_->isLoading() << ", search text: " << viewModel_->searchText();
    DesktopSession::processEventsFor(std::chrono::milliseconds(250));
    save("empty");
}

TEST_P(ClipboardPanelScreenshotTest, FilterSuggestion) {
    controller_->showPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return controller_->resultList().state().items().size() == 6; }));
    // The query ends in a colon; the test expects this to switch the list from results to filter
    // suggestions.
    type("notes :");
    auto& panel = centredPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return controller_->resultList().contentMode() == ClipboardResultListContentMode::filterSuggestions;
    }));
    // In that mode the footer also changes, and its secondary tip must carry a text.
    EXPECT_TRUE(panel.isFilterSuggestionFooterMode());
    EXPECT_FALSE(panel.secondaryTipButton()->text().isEmpty());
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("suggestions");
}

// A long entry scrolls in the detail pane behind a thin bar that shows while it moves, with no arrows.
TEST_P(ClipboardPanelScreenshotTest, LongEntry) {
    controller_->showPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return controller_->resultList().state().items().size() == 6; }));
    // Case-sensitive matching leaves only "long" as a result, so the detail pane switches to it.
    type("checklist");
    auto& detail = centredPanel().detailView();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return detail.currentDisplayedItemId() == std::optional<std::string>("long"); }));
    QPlainTextEdit* text = detail.textView();
    EXPECT_TRUE(TransientScrollBars::isApplied(*text));
    // The scroll range is only known after the text has been laid out, so the test waits for a
    // positive maximum.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->verticalScrollBar()->maximum() > 0; }));
    // Scrolls to a third of the range, so the transient bar is shown while the picture is taken.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum() / 3);
    DesktopSession::processEventsFor(std::chrono::milliseconds(120));
    // A transient bar lies over the text: the text keeps the pane's whole width.
    EXPECT_GE(text->viewport()->width(), text->width() - 2);
    // The thumb stands out from the pane: darker on a light one, lighter on a dark one.
    QScrollBar* bar = text->verticalScrollBar();
    QWidget* window = centredPanel().window();
    const QImage pane = window->grab().toImage();
    // The scroll bar's rectangle in window coordinates, to match pixels of the window grab.
    const QRect barArea(bar->mapTo(window, QPoint(0, 0)), bar->size());
    // The pane colour is sampled 12 pixels left of the bar, at its vertical centre.
    const int paneGrey = qGray(pane.pixel(barArea.left() - 12, barArea.center().y()));
    int thumbGrey = paneGrey;
    // Keeps the grey that differs most from the pane. For example, with a pane of 240 and bar
    // pixels of 238 and 180, thumbGrey ends at 180; 240 − 180 = 60 passes the light check.
    for (int y = barArea.top(); y <= barArea.bottom(); ++y) {
        for (int x = barArea.left(); x <= barArea.right(); ++x) {
            const int grey = qGray(pane.pixel(x, y));
            if (std::abs(grey - paneGrey) > std::abs(thumbGrey - paneGrey)) thumbGrey = grey;
        }
    }
    if (dark_) {
        EXPECT_GE(thumbGrey - paneGrey, 40) << thumbGrey << " on " << paneGrey;
    } else {
        EXPECT_GE(paneGrey - thumbGrey, 40) << thumbGrey << " on " << paneGrey;
    }
    save("long");
}

// A copied text of megabytes shows its head, and under it, apart from the text, a notice saying how much of
// it is shown.
TEST_P(ClipboardPanelScreenshotTest, HugeEntryShowsWhatIsLeftOutApartFromTheText) {
    std::string huge;
    // Appends numbered lines until the text is at least twice ClipboardTextHead::shownBytes, so
    // only a head of it can be shown.
    while (huge.size() < 2 * ClipboardTextHead::shownBytes)
        huge += "a copied log line, 复制的日志行, number " + std::to_string(huge.size()) + "\n";
    // Dated now and inserted first, so the panel selects it on opening.
    addFirst("huge", "a copied log line", huge, clock_.now());

    controller_->showPanel();
    auto& detail = centredPanel().detailView();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return detail.currentDisplayedItemId() == std::optional<std::string>("huge"); }));
    QPlainTextEdit* text = detail.textView();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->verticalScrollBar()->maximum() > 0; }));
    const QString shown = text->toPlainText();
    // In UTF-16 the head is no longer than its bytes; the whole text would be about twice that.
    EXPECT_LT(shown.size(), static_cast<qsizetype>(ClipboardTextHead::shownBytes));
    // The shown head must end with a line break.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n"))) << shown.right(200).toStdString();
    QLabel* notice = detail.leftOutNoticeLabel();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().endsWith(chinese_ ? QStringLiteral("复制或粘贴即可使用全文。")
                                                 : QStringLiteral("Copy or paste it to use all of it.")))
        << notice->text().toStdString();
    // Drawn below the text, not over it, and whole.
    EXPECT_GE(notice->mapTo(&detail, QPoint(0, 0)).y(), text->mapTo(&detail, QPoint(0, text->height())).y());
    // At least as tall as its wrapped text needs at its width, so no line of it is clipped.
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    // Scrolls to the end of the head, so the picture shows where the head stops, next to the
    // notice.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("huge-end");
}

// The name a screen reader is given for `widget`.
QString accessibleName(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    // Returns an empty name when Qt gives no accessible interface for the widget.
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A type filter's chip and a picture's row read in the interface language, to the eye and to a screen reader.
TEST_P(ClipboardPanelScreenshotTest, TypeFilterChipAndImageRow) {
    ClipboardHistoryIndexSnapshot picture;
    picture.id = "picture";
    picture.preview = "Image 640x200";
    picture.searchText = "Image 640x200";
    picture.contentType = ClipboardContentType::image;
    // One minute old and inserted at the front, making seven entries with the picture listed
    // first.
    picture.createdAt = Date(clock_.now().timeIntervalSince1970 - 60);
    history_->entries.insert(history_->entries.begin(), picture);
    ClipboardHistoryContentSnapshot content;
    content.id = "picture";
    // The PNG has the same 640x200 size the preview names.
    content.imageData = testing::pngBytes(640, 200);
    history_->contents["picture"] = content;

    controller_->showPanel();
    auto& list = controller_->resultList();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return list.state().items().size() == 7 && list.state().items().front().id == "picture" &&
               centredPanel().detailView().currentDisplayedItemId() == std::optional<std::string>("picture");
    }));
    // The row title is expected in the interface language, while the stored preview stays in
    // English.
    const QString rowTitle = chinese_ ? QStringLiteral("图片 640x200") : QStringLiteral("Image 640x200");
    EXPECT_EQ(QString::fromStdString(list.rowPresentation(0).title), rowTitle);
    // The spoken name starts with the title and a comma of the interface language, a full-width
    // one in Chinese.
    EXPECT_TRUE(list.spokenRowName(0).startsWith(rowTitle + (chinese_ ? "，" : ", ")))
        << list.spokenRowName(0).toStdString();
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("image-row");

    // This test's search service leaves filtering to the index, so the list empties; the chip is what counts.
    type("type:image ");
    auto* chips = centredPanel().searchRow()->chips();
    // Exactly one chip must appear, for the one filter typed.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return chips->chipViews().size() == 1; }))
        << "no chip for the typed filter";
    ClipboardSearchFilterChipView& chip = *chips->chipViews().front();
    const QString chipText = chinese_ ? QStringLiteral("类型：图片") : QStringLiteral("Type: IMAGE");
    EXPECT_EQ(chip.title(), chipText);
    // The screen-reader name must equal the visible title.
    EXPECT_EQ(accessibleName(chip), chipText);
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("type-chip");
}

// Hebrew and Arabic paragraphs stand at the right of the detail pane, English ones at the left.
TEST_P(ClipboardPanelScreenshotTest, RightToLeftParagraphs) {
    // Five paragraphs: an English line, the two right-to-left lines, a number line, and an English
    // line.
    const std::string text =
        "Greeting in three languages\n\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, "
        "\u05DE\u05D4 \u05E9\u05DC\u05D5\u05DE\u05DA?\n\u0645\u0631\u062D\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645\n2026\nand English again";
    // Five seconds old and inserted first, so the panel selects it on opening.
    addFirst("rtl", text, text, Date(clock_.now().timeIntervalSince1970 - 5));

    controller_->showPanel();
    auto& detail = centredPanel().detailView();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return detail.currentDisplayedItemId() == std::optional<std::string>("rtl"); }));
    QPlainTextEdit* edit = detail.textView();
    // The entry is named before its text arrives, which a message stands in for until then.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return edit->document()->toPlainText().endsWith("and English again"); }));
    // Gives the x position of the cursor at a paragraph's first character. Right-to-left text
    // places that position at the right.
    const auto startX = [&](const QString& paragraph) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(static_cast<int>(edit->document()->toPlainText().indexOf(paragraph)));
        return edit->cursorRect(cursor).x();
    };
    // Half the viewport width separates left-aligned from right-aligned starts.
    const int middle = edit->viewport()->width() / 2;
    // The pane lays its text out once it knows its width.
    DesktopSession::processEventsUntil(
        [&] { return startX(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")) > middle; });
    EXPECT_LT(startX("Greeting"), middle);
    EXPECT_GT(startX(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")), middle);
    EXPECT_GT(startX(QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627")), middle);
    EXPECT_LT(startX("and English"), middle);
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save("right-to-left");
}

INSTANTIATE_TEST_SUITE_P(Appearances, ClipboardPanelScreenshotTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
