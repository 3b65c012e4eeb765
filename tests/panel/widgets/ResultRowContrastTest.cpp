// The selected row of a result list, measured on the rendered pixels of a list on the panel's background:
// its fill stands out at 3:1 from the rows around it and its title and subtitle read at 4.5:1, in our light
// and dark palettes and in qt6ct's "darker" and "airy" schemes, in both row styles.

#include <gtest/gtest.h>

#include <QImage>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/widgets/ClipboardAppIconProvider.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/DraggableBackgroundView.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

std::vector<ClipboardHistoryIndexSnapshot> entries() {
    std::vector<ClipboardHistoryIndexSnapshot> items;
    for (const char* text : {"first → ☃", "第二条 剪贴板 记录", "third entry", "vierte Zeile ÄÖÜ"}) {
        ClipboardHistoryIndexSnapshot item;
        item.id = text;
        item.preview = text;
        item.createdAt = Date(1'700'000'000.0);
        items.push_back(item);
    }
    return items;
}

// The strongest contrast any pixel of `area` has against `ground`.
double strongest(const QImage& image, const QRect& area, const QColor& ground) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, UiColors::contrastRatio(image.pixelColor(x, y), ground));
    }
    return best;
}

TEST(ResultRowContrastTest, TheSelectedRowStandsOutAndItsTextReads) {
    testing::widgetTestApplication();
    ClipboardAppIconProvider icons{nullptr};
    for (const auto& [name, palette] : testing::checkedPalettes()) {
        for (const auto style :
             {ClipboardResultListRowStyle::standard, ClipboardResultListRowStyle::compact}) {
            SCOPED_TRACE(std::string(name) +
                         (style == ClipboardResultListRowStyle::compact ? " compact" : ""));
            DraggableBackgroundView background;
            background.setPalette(palette);
            auto* layout = new QVBoxLayout(&background);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* list = new ClipboardResultListView(ClipboardResultListMode::normal, style, &icons);
            layout->addWidget(list);
            background.resize(360, 320);
            list->setItems(entries(), false, true);
            list->selectItem(1, ClipboardResultListSelectionSource::keyboard);
            background.show();
            QApplication::processEvents();
            const QImage image = background.grab().toImage();

            const auto shown = [&](int row) {
                const QRect rect = list->rowRect(row);
                return QRect(list->viewport()->mapTo(&background, rect.topLeft()), rect.size());
            };
            // Right of the text, inside each row.
            const auto fillOf = [&](int row) {
                const QRect rect = shown(row);
                return image.pixelColor(rect.right() - 12, rect.center().y());
            };
            const QColor selected = fillOf(1);
            for (int row : {0, 2}) EXPECT_GE(UiColors::contrastRatio(fillOf(row), selected), 3.0) << row;
            // The whole text block left of the fill sample: title, subtitle, and the symbol.
            const QRect text = shown(1).adjusted(40, 4, -40, -4);
            EXPECT_GE(strongest(image, text, selected), 4.5);
            if (style == ClipboardResultListRowStyle::standard) {
                // The subtitle alone: the lower third of the row.
                const QRect row = shown(1);
                const QRect subtitle(row.left() + 40, row.top() + row.height() * 2 / 3, row.width() - 80,
                                     row.height() / 3 - 2);
                EXPECT_GE(strongest(image, subtitle, selected), 4.5);
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
