/*
 * Exercises ClipboardResultListView through key clicks, mouse events, a grab of its viewport and
 * its callbacks. SetUp builds a 300 by 400 list in normal mode with standard rows and records
 * every selection report and load-more call. The entries helper makes snapshots whose ids run
 * "id0", "id1", and so on. Content arrives through onRequestContent; the tests keep each reply and
 * call it later, so they decide when a menu or a drag gets its content, including after the list
 * is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/WidgetTestApplication.h"

namespace quorvane {
namespace {

// Ids and previews follow the index, and createdAt values are one second apart from a fixed base,
// so every entry is distinct.
std::vector<ClipboardHistoryIndexSnapshot> entries(int count) {
    std::vector<ClipboardHistoryIndexSnapshot> items;
    for (int i = 0; i < count; ++i) {
        ClipboardHistoryIndexSnapshot item;
        item.id = "id" + std::to_string(i);
        item.preview = "entry number " + std::to_string(i);
        item.createdAt = Date(1'700'000'000.0 + i);
        items.push_back(item);
    }
    return items;
}

class ClipboardResultListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::widgetTestApplication();
        list = std::make_unique<ClipboardResultListView>(ClipboardResultListMode::normal,
                                                         ClipboardResultListRowStyle::standard, &icons);
        list->resize(300, 400);
        list->callbacks.onItemSelected = [this](const auto& item) { selected.push_back(item.id); };
        list->callbacks.onLoadMore = [this] { ++loadMore; };
        list->show();
    }

    // Rows whose centre carries the selection colour in a rendering of the list.
    std::vector<int> rowsPaintedSelected() {
        // Only the viewport is grabbed, so rowRect coordinates map straight onto the image's
        // pixels.
        const QImage image = list->viewport()->grab().toImage();
        std::vector<int> rows;
        // The top padding shows the bare background.
        const QColor background = image.pixelColor(image.width() / 2, 1);
        for (int row = 0; row < list->state().rowCount(); ++row) {
            const QRect rect = list->rowRect(row);
            // Rows whose centre falls outside the grab have no pixel to read and are skipped.
            if (rect.center().y() < 0 || rect.center().y() >= image.height()) continue;
            // A point inside the row, right of the text.
            const QColor color = image.pixelColor(rect.right() - 4, rect.center().y());
            // Any difference from the background counts, so the result relies on nothing but the
            // selection being painted at that point.
            if (color != background) rows.push_back(row);
        }
        return rows;
    }

    ClipboardAppIconProvider icons{nullptr};
    std::unique_ptr<ClipboardResultListView> list;
    std::vector<std::string> selected;
    int loadMore = 0;
};

TEST_F(ClipboardResultListViewTest, RendersEveryRowAndTheShowMoreRow) {
    // Five entries plus the show-more row give six rows.
    list->setItems(entries(5), true, true);
    EXPECT_EQ(list->state().rowCount(), 6);
    // Rows stack from the top, 53 points apart, each 52 high.
    EXPECT_EQ(list->rowRect(0), QRect(0, 4, list->viewport()->width(), 52));
    // Row 5's top is 4 + 5 × 53 = 269.
    EXPECT_EQ(list->rowRect(5).top(), 4 + 5 * 53);
    // The first row starts out selected.
    EXPECT_EQ(rowsPaintedSelected(), std::vector<int>{0});
    // Six rows need 4 + 6 × 53 + 4 = 326 points, which fits the viewport, so nothing scrolls.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    list->setItems(entries(30), true, true);
    // Thirty entries and the show-more row make 31 rows of 53, plus 4 points of padding at top and
    // bottom.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 31 * 53 + 8 - list->viewport()->height());
}

TEST_F(ClipboardResultListViewTest, KeysMoveTheSelectionAndPageAtTheEnd) {
    list->setItems(entries(12), true, true);
    // Cleared so that only the key moves below are counted.
    selected.clear();
    QTest::keyClick(list.get(), Qt::Key_Down);
    // Ctrl+N moves down like the Down key. Each move reports the newly selected item, which is why
    // id1, id2 and then id1 again are recorded.
    QTest::keyClick(list.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(list->state().selectedIndex(), 2);
    QTest::keyClick(list.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(selected, (std::vector<std::string>{"id1", "id2", "id1"}));
    EXPECT_EQ(rowsPaintedSelected(), std::vector<int>{1});

    // From index 1, fifteen Downs stop at index 12, the show-more row after the twelve entries.
    // That row has no item, and reaching it asks for more exactly once, however many Downs follow.
    for (int i = 0; i < 15; ++i) QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->state().selectedIndex(), 12);
    EXPECT_FALSE(list->selectedItem());
    EXPECT_EQ(loadMore, 1);
    // The selected last row is scrolled into view.
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(12)));

    std::vector<std::string> deleted;
    list->callbacks.onItemDelete = [&](const auto& item) { deleted.push_back(item.id); };
    // Up returns to index 11, so Ctrl+Backspace deletes the item "id11".
    QTest::keyClick(list.get(), Qt::Key_Up);
    QTest::keyClick(list.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(deleted, std::vector<std::string>{"id11"});
}

TEST_F(ClipboardResultListViewTest, ClicksSelectAndReport) {
    list->setItems(entries(4), false, true);
    std::vector<std::string> clicked;
    list->callbacks.onItemClicked = [&](const auto& item) { clicked.push_back(item.id); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(2).center());
    EXPECT_EQ(list->state().selectedIndex(), 2);
    EXPECT_EQ(clicked, std::vector<std::string>{"id2"});
    // A press in the padding below the rows selects nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->rowRect(3).bottom() + 30));
    EXPECT_EQ(list->state().selectedIndex(), 2);
}

TEST_F(ClipboardResultListViewTest, ContextMenuWaitsForTheContentAndOffersItsCommands) {
    auto items = entries(2);
    items[1].classification = "json";
    list->setItems(items, false, true);
    std::function<void(std::optional<ClipboardHistoryContentSnapshot>)> pending;
    // The reply is stored instead of answered, so the menu cannot be built until the test calls
    // it.
    list->callbacks.onRequestContent = [&](const std::string&, auto reply) { pending = reply; };
    list->selectItem(1, ClipboardResultListSelectionSource::programmatic);
    list->showContextMenuForSelectedItem();
    ASSERT_TRUE(pending);
    // Asking for the menu only requests content; no menu exists until the reply comes.
    EXPECT_EQ(list->contextMenu(), nullptr);

    ClipboardHistoryContentSnapshot content;
    // The surrounding spaces show that the link handed to onItemOpenLink is trimmed.
    content.content = " https://example.com/x ";
    pending(content);
    QMenu* menu = list->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        // Separators are skipped so that only command titles are compared.
        if (!action->isSeparator()) titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Open Link", "Open With Default App", "Save To File",
                                   "Pin to Floating Window", "Format", "Copy", "Delete"}));
    // Opened by keys, its first entry is active, so that one Return runs it.
    EXPECT_EQ(menu->activeAction(), menu->actions().front());
    std::string opened;
    list->callbacks.onItemOpenLink = [&](const std::string& link) { opened = link; };
    menu->actions().front()->trigger();
    EXPECT_EQ(opened, "https://example.com/x");
    menu->close();
}

TEST_F(ClipboardResultListViewTest, AnswersForAnOlderMenuOrAClosedListAreDropped) {
    list->setItems(entries(3), false, true);
    std::vector<std::function<void(std::optional<ClipboardHistoryContentSnapshot>)>> pending;
    list->callbacks.onRequestContent = [&](const std::string&, auto reply) { pending.push_back(reply); };
    int dragsStarted = 0;
    list->callbacks.onDragStarted = [&](const auto&) { ++dragsStarted; };
    ClipboardHistoryContentSnapshot content;
    content.content = "text";

    list->selectItem(0, ClipboardResultListSelectionSource::programmatic);
    list->showContextMenuForSelectedItem();
    list->selectItem(1, ClipboardResultListSelectionSource::programmatic);
    list->showContextMenuForSelectedItem();
    ASSERT_EQ(pending.size(), 2u);
    // The reply to the first request arrives after a second menu was asked for, so it builds
    // nothing.
    pending[0](content);
    EXPECT_EQ(list->contextMenu(), nullptr) << "the first menu was asked for again";
    pending[1](content);
    ASSERT_NE(list->contextMenu(), nullptr);
    list->contextMenu()->close();

    // A menu, a drag's prefetch and a drag itself still wait for content when the list goes.
    list->showContextMenuForSelectedItem();
    const QPoint press = list->rowRect(2).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    // Built by hand so that the move carries the left button as held, which is needed to start a
    // drag.
    QMouseEvent move(QEvent::MouseMove, press + QPoint(QApplication::startDragDistance() + 4, 0),
                     list->viewport()->mapToGlobal(press), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    ASSERT_EQ(pending.size(), 5u);
    // The list is destroyed before the three outstanding replies are answered.
    list.reset();
    // Only the replies made after the first menu closed are called here. None of them may start a
    // drag or open a menu.
    for (std::size_t i = 2; i < pending.size(); ++i) pending[i](content);
    EXPECT_EQ(dragsStarted, 0);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu*>(window) && window->isVisible())
            << "a menu opened for a closed list";
}

}  // namespace
}  // namespace quorvane
