// What tells a control apart (a check box's border and mark, a tab's border, the chosen tab, a tab's title),
// measured on the rendered pixels: each reaches 3:1 against what it sits on, in our light and dark palettes
// and in qt6ct's "darker" and "airy" schemes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "settings/widgets/ClassificationTabBar.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsToolbar.h"
#include "support/ProgramStyle.h"
#include "support/QtTestApplication.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

class ControlContrastTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        testing::qtTestApplication();
        testing::useProgramStyle();
        for (const auto& [name, palette] : testing::checkedPalettes()) {
            if (name == GetParam()) QApplication::setPalette(palette);
        }
    }
    void TearDown() override {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(testing::lightTestPalette());
    }

    static QImage picture(QWidget& widget) {
        widget.show();
        QApplication::processEvents();
        return widget.grab().toImage();
    }

    // The strongest contrast any pixel of `area` has against `ground`.
    static double strongest(const QImage& image, const QRect& area, QRgb ground) {
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, UiColors::contrastRatio(QColor(image.pixel(x, y)), QColor(ground)));
        }
        return best;
    }

    // The middle half of each side's outermost two pixel lines, by name.
    static std::vector<std::pair<const char*, QRect>> borderStrips(const QRect& box) {
        const int w = box.width() / 2;
        const int h = box.height() / 2;
        const int x = box.left() + box.width() / 4;
        const int y = box.top() + box.height() / 4;
        return {{"top", QRect(x, box.top(), w, 2)},
                {"bottom", QRect(x, box.bottom() - 1, w, 2)},
                {"left", QRect(box.left(), y, 2, h)},
                {"right", QRect(box.right() - 1, y, 2, h)}};
    }
};

TEST(ContrastRatioTest, FollowsRelativeLuminance) {
    EXPECT_NEAR(UiColors::contrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    EXPECT_NEAR(UiColors::contrastRatio(Qt::white, Qt::black), 21.0, 1e-6);
    EXPECT_NEAR(UiColors::contrastRatio(QColor(0x2b, 0x2b, 0x2e), QColor(0x2b, 0x2b, 0x2e)), 1.0, 1e-6);
    // #767676 is the lightest grey that reaches 4.5:1 on white; #777777 just misses it.
    EXPECT_GE(UiColors::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
    EXPECT_LT(UiColors::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.5);
    // Green weighs most: pure green on black is far brighter than pure blue.
    EXPECT_NEAR(UiColors::contrastRatio(QColor(0, 255, 0), Qt::black), 15.3, 0.05);
    EXPECT_NEAR(UiColors::contrastRatio(QColor(0, 0, 255), Qt::black), 2.44, 0.01);
}

// A palette whose text barely differs from its window cannot reach 3:1; the border is then the text itself,
// the most the palette offers, rather than something fainter.
TEST(ContrastRatioTest, AnOutlineNeverFadesPastTheTextColour) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Base, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Text, QColor(0x70, 0x70, 0x70));
    EXPECT_EQ(UiColors::controlOutline(palette), QColor(0x70, 0x70, 0x70));
}

TEST_P(ControlContrastTest, CheckBoxBordersAndMarksStandOutOnACard) {
    SettingsCard card;
    auto* rows = new QVBoxLayout(&card);
    rows->setContentsMargins(20, 16, 20, 16);
    auto* off = new QCheckBox("Launch at login", &card);
    auto* on = new QCheckBox(QString::fromUtf8("显示图标"), &card);
    on->setChecked(true);
    auto* partly = new QCheckBox("Some", &card);
    partly->setTristate(true);
    partly->setCheckState(Qt::PartiallyChecked);
    for (QCheckBox* box : {off, on, partly}) rows->addWidget(box);
    card.resize(320, 140);
    const QImage image = picture(card);

    for (QCheckBox* box : {off, on, partly}) {
        SCOPED_TRACE(box->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QRect shown(box->mapTo(&card, indicator.topLeft()), indicator.size());
        ASSERT_GE(shown.width(), 10);
        ASSERT_TRUE(card.rect().contains(shown.adjusted(-3, -3, 3, 3)));
        // The card just left of the box.
        const QRgb ground = image.pixel(shown.left() - 3, shown.center().y());
        for (const auto& [side, strip] : borderStrips(shown))
            EXPECT_GE(strongest(image, strip, ground), 3.0) << side << " border";

        // Inside the border: a mark only when the box is not off, and that mark stands out from the fill.
        const QRgb fill = image.pixel(shown.left() + 2, shown.top() + 2);
        const double mark = strongest(image, shown.adjusted(3, 3, -3, -3), fill);
        if (box == off)
            EXPECT_LT(mark, 1.2);
        else
            EXPECT_GE(mark, 3.0);
    }
}

TEST_P(ControlContrastTest, ToolbarTabsTheChosenTabAndTheTitlesStandOut) {
    SettingsToolbar toolbar({"General", "Storage", QString::fromUtf8("应用过滤"), "Advanced"});
    toolbar.resize(520, SettingsToolbar::height);
    toolbar.setSelectedIndex(1);
    const QImage image = picture(toolbar);
    const QRgb ground = image.pixel(2, 2);
    const QList<QAbstractButton*> tabs = toolbar.buttonGroup()->buttons();
    ASSERT_EQ(tabs.size(), 4);

    const auto fillOf = [&](QAbstractButton* tab) {
        return image.pixel(tab->geometry().left() + 8, tab->geometry().top() + 4);
    };
    for (QAbstractButton* tab : tabs) {
        SCOPED_TRACE(tab->text().toStdString());
        const QRect shape = tab->geometry();
        for (const auto& [side, strip] : borderStrips(shape)) {
            // Between two tabs one line serves both: the left tab draws it.
            if (std::string(side) == "left" && tab != tabs.front()) continue;
            EXPECT_GE(strongest(image, strip, ground), 3.0) << side << " border";
        }
        const QRect title = shape.adjusted(10, 6, -10, -6);
        EXPECT_GE(strongest(image, title, fillOf(tab)), 3.0) << "title";
    }
    // The chosen tab is told from the others by its fill alone, and its title reads as text does.
    for (QAbstractButton* tab : tabs) {
        if (tab == tabs[1]) continue;
        EXPECT_GE(UiColors::contrastRatio(QColor(fillOf(tab)), QColor(fillOf(tabs[1]))), 3.0)
            << tab->text().toStdString();
    }
    EXPECT_GE(strongest(image, tabs[1]->geometry().adjusted(10, 6, -10, -6), fillOf(tabs[1])), 4.5);
}

TEST_P(ControlContrastTest, TheClassificationWindowsCurrentTabStandsOut) {
    ClassificationTabBar bar;
    bar.setDrawBase(true);
    for (const char* title : {"System", "用户规则", "Test"}) bar.addTab(QString::fromUtf8(title));
    bar.setCurrentIndex(1);
    const QImage image = picture(bar);
    // A point inside a tab, clear of its border and title.
    const auto fillOf = [&](int index) {
        const QRect tab = bar.tabRect(index);
        return image.pixel(tab.left() + 5, tab.center().y());
    };
    for (int index : {0, 2}) {
        EXPECT_GE(UiColors::contrastRatio(QColor(fillOf(index)), QColor(fillOf(1))), 3.0)
            << bar.tabText(index).toStdString();
    }
    const QRect title = bar.tabRect(1).adjusted(8, 4, -8, -4);
    EXPECT_GE(strongest(image, title, fillOf(1)), 4.5);
    // The other tabs keep the style's title colour, readable on their own fill.
    EXPECT_GE(strongest(image, bar.tabRect(0).adjusted(8, 4, -8, -4), fillOf(0)), 4.5);
}

INSTANTIATE_TEST_SUITE_P(Palettes, ControlContrastTest,
                         ::testing::Values("light", "dark", "qt6ctDarker", "qt6ctAiry"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quorvane
