/*
 * Checks the tray icon, its menu, the about window and the tinted shell icons against in-memory
 * defaults, an in-memory tray host, a fake updater and a Qt main queue. The fixture builds the
 * shared collaborators. Each test then builds a MenuBarManager with a TrayIcon, or an
 * AboutWindowController, on top of them. The tests pump the event loop with settle() so that
 * posted commands and language notifications land before each assertion. The screenshot test
 * writes one PNG per menu state, palette and language into the screenshot folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "app/model/AppCoordinator.h"
#include "app/model/FakeAppUpdater.h"
#include "app/widgets/AboutWindow.h"
#include "app/widgets/ShellIcons.h"
#include "app/widgets/TrayIcon.h"
#include "capture/EmptyClipboardMonitor.h"
#include "history/ClipboardHistoryRepository.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/InMemoryTrayHost.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "support/QtTestApplication.h"

namespace quorvane {
namespace {

class ShellWidgetsTest : public ::testing::Test {
protected:
    // Calls the shared test-application helper before any widget is made, since Qt widgets need
    // the application object to exist.
    ShellWidgetsTest() { testing::qtTestApplication(); }
    // Puts the language key back to "en" so that a test that switched to Chinese does not leave
    // later tests reading translated texts.
    ~ShellWidgetsTest() override { defaults.set(AppLanguage::defaultsKey, std::string("en")); }

    // Runs several rounds of event processing, so that work posted from inside posted work also
    // runs before the test looks.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // Turns separators into "-" so that the whole menu layout, separators included, compares as
    // one list.
    static QStringList menuTitles(const QMenu& menu) {
        QStringList titles;
        for (const QAction* action : menu.actions()) titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    }

    // Members are built in declaration order, so defaults and mainQueue come before language,
    // notifications and windowManager, which take them.
    InMemoryUserDefaults defaults;
    StandardAppLanguage language{defaults};
    QtMainQueue mainQueue;
    NotificationCenter notifications{mainQueue};
    InMemoryTrayHost trayHost;
    // Starts with idle update availability, so the menu shows no pending update unless a test
    // changes the state.
    FakeAppUpdater updater{AppUpdateState{true, true, AppUpdateAvailability::idle()}};
    WindowManager windowManager{defaults};
};

TEST_F(ShellWidgetsTest, IconsComeFromOurResourcesTinted) {
    const QImage image = shellPixmap("document.on.document.fill", attentionTint(), 22).toImage();
    ASSERT_FALSE(image.isNull());
    // The centre pixel of the 22-pixel image, at (11, 11), must carry the tint colour exactly.
    EXPECT_EQ(image.pixelColor(11, 11).rgb(), attentionTint().rgb());
    // An unknown symbol name gives a null pixmap rather than a fallback image.
    EXPECT_TRUE(shellPixmap("no.such.symbol", Qt::black, 16).isNull());
    EXPECT_FALSE(applicationIcon().pixmap(64, 64).isNull());
}

TEST_F(ShellWidgetsTest, TrayMenuShowsTheModelAndItsCommandsRunAfterTheTrigger) {
    bool paused = false;
    MenuBarManager manager(defaults, updater, mainQueue, notifications, trayHost);
    manager.isMonitoringTemporarilyPausedProvider = [&] { return paused; };
    manager.onToggleTemporaryMonitoringAction = [&] { paused = !paused; };
    TrayIcon tray(manager);
    settle();
    EXPECT_EQ(menuTitles(*tray.menu()),
              (QStringList{"Clipboard History", "Show Onboarding", "Pause Clipboard Recording",
                           "Classification...", "Settings...", "-", "Send Feedback", "Check for Updates...",
                           "About Quorvane", "-", "Quit"}));
    // Index 4 is "Settings..." in the title list above.
    EXPECT_EQ(tray.menu()->actions()[4]->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());

    // Index 2 is the pause item, so triggering it flips the paused flag through
    // onToggleTemporaryMonitoringAction.
    tray.menu()->actions()[2]->trigger();
    EXPECT_FALSE(paused);  // queued behind the menu's own event
    settle();
    EXPECT_TRUE(paused);
    // While paused, the top entry turns into a disabled status line instead of the history
    // command.
    EXPECT_EQ(tray.menu()->actions()[0]->text(), "Clipboard recording paused");
    EXPECT_FALSE(tray.menu()->actions()[0]->isEnabled());
    EXPECT_EQ(tray.trayIcon()->toolTip(),
              "Copied items are not saved to Quorvane while recording is paused.");

    // Switching the icon off hides the tray item.
    defaults.set("MenuBarShowIcon", false);
    settle();
    EXPECT_FALSE(tray.trayIcon()->isVisible());
}

TEST_F(ShellWidgetsTest, AboutWindowIsFixedReusedAndFollowsTheLanguage) {
    AboutWindowController controller(windowManager, notifications);
    controller.showWindow();
    AboutWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    // Equal minimum and maximum sizes make the 300 by 200 window fixed.
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), "About Quorvane");
    EXPECT_EQ(window->findChild<QLabel*>("aboutName")->text(), "Quorvane");
    EXPECT_TRUE(window->findChild<QLabel*>("aboutVersion")->text().startsWith("Version "));

    // A second show request reuses the open window instead of creating another.
    controller.showWindow();
    EXPECT_EQ(controller.window(), window);

    // The language change goes out as a notification, so settle() must run before the open window
    // shows the new texts.
    AppLanguage::set(AppLanguage::simplifiedChinese, defaults, notifications);
    settle();
    EXPECT_EQ(window->windowTitle(), "关于 Quorvane");
    EXPECT_TRUE(window->findChild<QLabel*>("aboutVersion")->text().startsWith("版本 "));

    // Closing drops the registry entry; the next request shows a fresh window.
    window->close();
    settle();
    EXPECT_EQ(controller.window(), nullptr);
    controller.showWindow();
    EXPECT_NE(controller.window(), nullptr);
    controller.window()->close();
    settle();
}

TEST_F(ShellWidgetsTest, ScreenshotsOfTheTrayMenuAndTheAboutWindow) {
    const QString folder = testing::screenshotFolder("app");
    bool paused = false;
    // An available update puts the update state into the screenshots.
    updater.setState({true, true, AppUpdateAvailability::updateAvailable("2.1")});
    MenuBarManager manager(defaults, updater, mainQueue, notifications, trayHost);
    manager.isMonitoringTemporarilyPausedProvider = [&] { return paused; };
    TrayIcon tray(manager);
    AboutWindow about;
    const std::vector<std::pair<QString, QPalette>> palettes{{"light", testing::lightTestPalette()},
                                                             {"dark", testing::darkTestPalette()}};
    // Covers 2 palettes × 2 languages × 2 pause states, which gives eight menu shots, plus a
    // damaged shot and an about shot per palette and language.
    for (const auto& [paletteName, palette] : palettes) {
        QApplication::setPalette(palette);
        for (const auto& [languageName, raw] :
             {std::pair<QString, const char*>{"en", "en"}, {"zh", "zh-Hans"}}) {
            defaults.set(AppLanguage::defaultsKey, std::string(raw));
            for (const bool pausedState : {false, true}) {
                paused = pausedState;
                manager.refresh(true);
                settle();
                // The menu is re-rendered and resized before grab(), so that the image matches the
                // new, possibly longer texts.
                tray.render();
                tray.menu()->adjustSize();
                const QString state = pausedState ? "paused" : "active";
                const QString path =
                    folder + "/tray-menu-" + state + "-" + paletteName + "-" + languageName + ".png";
                EXPECT_TRUE(tray.menu()->grab().save(path)) << path.toStdString();
            }
            // A history found damaged is said at the top of the menu.
            paused = false;
            notifications.post(ClipboardHistoryRepository::historyDamagedNotification);
            settle();
            tray.render();
            tray.menu()->adjustSize();
            EXPECT_EQ(tray.menu()->actions()[0]->text().toStdString(),
                      L10n::text(L10nKey::historyDamagedMenuTitle));
            EXPECT_EQ(tray.menu()->actions()[0]->toolTip().toStdString(),
                      L10n::text(L10nKey::historyDamagedStatus));
            const QString damagedPath =
                folder + "/tray-menu-damaged-" + paletteName + "-" + languageName + ".png";
            EXPECT_TRUE(tray.menu()->grab().save(damagedPath)) << damagedPath.toStdString();
            notifications.post(StorageSettingsViewModel::storageDirectoryDidChangeNotification);
            settle();
            about.reloadTexts();
            settle();
            const QString path = folder + "/about-" + paletteName + "-" + languageName + ".png";
            EXPECT_TRUE(about.grab().save(path)) << path.toStdString();
        }
        const QString iconPath = folder + "/tray-icon-" + paletteName + ".png";
        // Renders the tray icon at 44 by 44 for each palette.
        EXPECT_TRUE(tray.trayIcon()->icon().pixmap(44, 44).save(iconPath));
    }
    // Puts back the light palette so that later tests do not inherit the dark one.
    QApplication::setPalette(testing::lightTestPalette());
}

}  // namespace
}  // namespace quorvane
