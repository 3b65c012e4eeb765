// The storage and ignored-applications pages on a real X display, filled from a real history store and an
// application catalog, photographed in light and dark palettes, in English and Chinese. The pictures land in
// the build folder ("screenshots/") for review; the test checks each state came up before it takes the
// picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTreeView>
#include <QUrl>
#include <fstream>
#include <map>

#include "classification/ClipboardClassificationSettings.h"
#include "classification/LocalClipboardClassificationService.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/ScreenshotTest.h"
#include "desktop/support/ShownDialogs.h"
#include "desktop/support/StoragePageHistory.h"
#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/linux/qt/ApplicationListDialog.h"
#include "platform/linux/qt/QtFolderPicker.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/xdg/DesktopApplicationFileReader.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/FakeApplicationFilePicker.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/FakeFolderPicker.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "settings/model/ClassificationSettingsViewModel.h"
#include "settings/widgets/ClassificationUserRulesTab.h"
#include "settings/widgets/ClassificationWindow.h"
#include "settings/widgets/IgnoredAppsSettingsView.h"
#include "settings/widgets/StorageSettingsView.h"
#include "support/QtTestApplication.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryMigrator.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::DesktopSession;

// Stands in for the clipboard services a data-folder move would stop and rebuild. Teardown calls
// its completion at once, so a caller waiting for the services to close carries on immediately; a
// null completion is skipped.
class NoServices final : public ClipboardServicesLifecycle {
public:
    void tearDownClipboardServices(std::function<void()> closed) override {
        if (closed) closed();
    }
    // Builds nothing, so a migrator that asks for the services again starts none.
    void buildClipboardServices() override {}
};

// The fixture comes from ScreenshotTest, and so do the defaults store, the chinese flag and save()
// that every test below uses. INSTANTIATE_TEST_SUITE_P at the end runs each test once per palette
// and language pair.
class SettingsPagesScreenshotTest : public testing::ScreenshotTest {
protected:
    SettingsPagesScreenshotTest() : ScreenshotTest("settings") {}
};

// Fills a real history, then photographs the storage page in three states: counted, during a
// folder move, and after Clear All History. Each picture comes only after a wait on the state it
// should show.
TEST_P(SettingsPagesScreenshotTest, StoragePageWithAHistory) {
    testing::TemporaryDirectory directory;
    // StoragePageHistory roots the repository and its DataDirectoryManager under home/ and builds
    // no search index. The page's services and the notification center used below come from it as
    // well.
    testing::StoragePageHistory history(directory / "home", defaults,
                                        testing::StoragePageHistory::SearchIndex::none);
    auto& repository = history.repository;
    DataDirectoryManager& manager = history.manager;
    // 1234 texts plus the one image below make the 1235 items the page has to count.
    for (int index = 0; index < 1234; ++index) {
        // Each text is "Entry N " followed by 200 'x', so every item is over 200 characters long.
        const std::string text = "Entry " + std::to_string(index) + " " + std::string(200, 'x');
        repository->saveTextItem(
            {.id = "t" + std::to_string(index), .preview = text, .searchText = text, .content = text});
    }
    // A 4096-byte image, all bytes 7, gives the history one item that is not text.
    repository->saveImageItem(
        {.id = "image", .preview = "Image", .imageData = std::vector<std::uint8_t>(4096, 7)});
    FakeAlertPresenter alerts;
    StorageSettingsView page(history.pageServices(alerts));
    page.resize(760, 640);
    page.show();
    // refresh() starts an asynchronous load, so the label is filled later by the event loop.
    page.refresh();
    // All three conditions are needed: a summary must be loaded, the label must be filled, and the
    // count must be the full 1235. A label set from an earlier, partial summary does not pass.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return page.viewModel().hasLoadedStorageUsageSummary() && page.itemCountValueLabel()->text() != "" &&
               page.viewModel().storageUsageSummary().itemCount == 1235;
    }));
    // Gives the page time to paint before the picture is taken.
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    // The count is grouped with a comma, and the same "1,235" is expected in the Chinese runs.
    EXPECT_EQ(page.itemCountValueLabel()->text(), "1,235");
    EXPECT_TRUE(page.clearHistoryButton()->isEnabled());
    EXPECT_FALSE(page.resetDirectoryButton()->isEnabled());
    save(page, "storage");

    // A move copies the files: the page shows the move, not the closed services' empty history.
    manager.setStorageMoveCopying(true);
    // With the manager marked as copying and 48,300,000 bytes reported as copied, a fresh load
    // must show the move instead of an item count.
    manager.storageMoveBytesCopied().store(48'300'000);
    // Reloads the summary while the copy is marked as running.
    page.viewModel().loadStorageUsageSummary();
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return page.itemCountValueLabel()->text() != "1,235"; }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(page.itemCountValueLabel()->text().toStdString(), L10n::text(L10nKey::storageMoving));
    save(page, "storage-moving");
    // A move's end is told to every page, whatever came of it.
    manager.setStorageMoveCopying(false);
    // Posting the directory-change notification makes the page read the history again. The wait
    // for "1,235" shows the count comes back once the copy is over.
    history.center.post(StorageSettingsViewModel::storageDirectoryDidChangeNotification);
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return page.itemCountValueLabel()->text() == "1,235"; }));

    // After Clear All History: what remains on disk.
    alerts.script({L10n::text(L10nKey::storageClearHistoryButton)});
    // The alert was scripted to answer with the clear button's own title, so the confirmation is
    // taken as yes without a real dialog.
    page.viewModel().clearHistory();
    // Waits both for the summary to reach zero and for the button to turn off, so the picture
    // shows the page after the clear has been handled.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return page.viewModel().storageUsageSummary().itemCount == 0 &&
               !page.clearHistoryButton()->isEnabled();
    }));
    // A longer settle than before, so the cleared state is fully painted before the picture.
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    save(page, "storage-cleared");
}

// Photographs the ignored-applications list with one row selected, then again while a desktop file
// hovers over the drop area.
TEST_P(SettingsPagesScreenshotTest, IgnoredAppsPageWithASelectionAndAHoveringDrop) {
    testing::TemporaryDirectory directory;
    InMemoryApplicationCatalog catalog;
    InstalledApplication keepass;
    keepass.identifier = "org.keepassxc.KeePassXC";
    keepass.name = "KeePassXC";
    keepass.icon = "keepassxc";
    catalog.install(keepass);
    InstalledApplication bitwarden;
    bitwarden.identifier = "com.bitwarden.desktop";
    bitwarden.name = "Bitwarden";
    // Only the zh_CN name is given, so this application's row should read differently in the
    // Chinese runs.
    bitwarden.localizedNames = {{"zh_CN", "Bitwarden 密码管理器"}};
    catalog.install(bitwarden);
    ClipboardIgnoredAppsSettings ignoredApps(catalog);
    // Three identifiers are stored, and the third is in no catalog. The list is still expected to
    // hold three rows, so an identifier without a matching application keeps its row.
    for (const char* identifier : {"org.keepassxc.KeePassXC", "com.bitwarden.desktop", "org.example.Removed"})
        ignoredApps.addIgnoredAppBundleIdentifier(defaults, identifier);
    DesktopApplicationFileReader reader;
    FakeAlertPresenter alerts;
    FakeApplicationFilePicker picker;
    IgnoredAppsSettingsView page(
        IgnoredAppsSettingsView::Services{defaults, ignoredApps, catalog, reader, alerts, picker});
    page.resize(760, 520);
    page.show();
    // Rows appear after the page loads, so the test waits for all three.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return page.list()->count() == 3; }));
    // Reloading with an identifier selects that application's row, which is what turns the remove
    // button on.
    page.reloadIgnoredApps(std::string("org.keepassxc.KeePassXC"));
    EXPECT_TRUE(page.removeButton()->isEnabled());
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(page, "appfilter");

    const fs::path file = directory / "org.example.Notes.desktop";
    // A minimal desktop entry with a type and a name is enough to make a file worth dragging.
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Notes\n";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    // Only a drag-enter is sent, never a drop, so the page stays in its hovering state for the
    // picture. sendEvent delivers it synchronously, which is why the check right after needs no
    // wait.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.dropTarget(), &enter);
    ASSERT_TRUE(page.dropTarget()->isDropTargetActive());
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(page, "appfilter-drop");
}

// The add button's picker: the applications by the names and icons of their desktop entries, in name order.
TEST_P(SettingsPagesScreenshotTest, AppFilterPickerListsApplicationsByName) {
    testing::TemporaryDirectory directory;
    InMemoryApplicationCatalog catalog;
    // Installs one catalog application. An empty Chinese name adds no localized name. A colour
    // writes an SVG icon (a rounded square of that colour) into the temporary folder; with no
    // colour the application has no icon.
    const auto install = [&](const std::string& identifier, const std::string& name,
                             const std::string& chinese, const char* colour) {
        InstalledApplication application;
        application.identifier = identifier;
        application.name = name;
        if (!chinese.empty()) application.localizedNames = {{"zh_CN", chinese}};
        if (colour) {
            const fs::path icon = directory / (identifier + ".svg");
            std::ofstream(icon) << "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                                << "<rect x='2' y='2' width='20' height='20' rx='5' fill='" << colour
                                << "'/></svg>";
            application.icon = icon.string();
        }
        // The desktop path is only recorded, never written. It is what the dialog hands back as
        // the chosen file.
        application.desktopFilePath = "/usr/share/applications/" + identifier + ".desktop";
        catalog.install(application);
    };
    install("org.gnome.TextEditor", "Text Editor", "文本编辑器", "#3584e4");
    install("org.keepassxc.KeePassXC", "KeePassXC", "", "#6cac4d");
    install("com.bitwarden.desktop", "Bitwarden", "Bitwarden 密码管理器", "#175ddc");
    install("org.gnome.Terminal", "Terminal", "终端", "#241f31");
    // The one application left without an icon.
    install("firefox-esr", "Firefox ESR", "", nullptr);
    ClipboardIgnoredAppsSettings ignoredApps(catalog);
    DesktopApplicationFileReader reader;
    FakeAlertPresenter alerts;
    FakeApplicationFilePicker picker;
    IgnoredAppsSettingsView page(
        IgnoredAppsSettingsView::Services{defaults, ignoredApps, catalog, reader, alerts, picker});
    // The fake picker records the add button's request instead of showing anything. The real
    // dialog is then built from that request, so it is the page's own list that gets shown.
    page.addButton()->click();
    ASSERT_EQ(picker.requests.size(), 1u);

    ApplicationListDialog dialog(picker.requests.front());
    dialog.show();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return dialog.isVisible(); }));
    ASSERT_EQ(dialog.list()->count(), 5);
    // In the order handed in: in Chinese a Han name stands under the letter of its pinyin.
    QStringList shown;
    for (int row = 0; row < dialog.list()->count(); ++row) shown.push_back(dialog.list()->item(row)->text());
    // Han names are ordered by their pinyin: 文本编辑器 is wén and 终端 is zhōng, so both sort after
    // KeePassXC. The two with no Chinese name keep their English ones.
    const QStringList expected =
        chinese ? QStringList{QString::fromUtf8("Bitwarden 密码管理器"), "Firefox ESR", "KeePassXC",
                              QString::fromUtf8("文本编辑器"), QString::fromUtf8("终端")}
                : QStringList{"Bitwarden", "Firefox ESR", "KeePassXC", "Terminal", "Text Editor"};
    EXPECT_EQ(shown, expected);
    // Qt's own button in the interface language, as the program shows it.
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // remove('&') drops the mnemonic marker before the label is compared.
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'),
              chinese ? QString::fromUtf8("取消") : QStringLiteral("Cancel"));
    // Row 1 is Firefox ESR in both languages. Because the dialog keeps the request's order, it
    // must match applications[1] of the request.
    dialog.list()->setCurrentRow(1);
    EXPECT_TRUE(dialog.acceptButton()->isEnabled());
    EXPECT_EQ(dialog.chosenFile(), picker.requests.front().applications[1].file);
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(dialog, "appfilter-picker");

    // Typing narrows the list and chooses the first that is left.
    dialog.filterField()->setText(chinese ? QString::fromUtf8("终端") : QStringLiteral("term"));
    // This is the path the install lambda gave the terminal.
    EXPECT_EQ(dialog.chosenFile(), fs::path("/usr/share/applications/org.gnome.Terminal.desktop"));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(dialog, "appfilter-picker-filtered", 8);
}

// Opens the real folder picker from the migrator in a temporary home holding four folders, one
// with a Han name. It cancels, then opens the picker again after a fifth folder appears.
TEST_P(SettingsPagesScreenshotTest, StorageFolderPickerInTheHomeFolder) {
    testing::TemporaryDirectory directory;
    const fs::path home = directory / "home";
    for (const char* folder : {"Documents", "Pictures", "Backups", "文档"})
        fs::create_directories(home / folder);
    RecordingWorkspaceOpener workspace;
    // The environment lookup answers only HOME, with the temporary home; every other variable is
    // absent. The manager's default storage folder therefore lies under that home.
    DataDirectoryManager manager(defaults, workspace,
                                 [&](const std::string& name) -> std::optional<std::string> {
                                     if (name == "HOME") return home.string();
                                     return std::nullopt;
                                 });
    QtMainQueue mainQueue;
    SystemClock clock;
    FakeAlertPresenter alerts;
    NoServices services;
    QtFolderPicker picker;
    DataDirectoryMigrator migrator(manager, services, alerts, picker, mainQueue, clock);
    // The outer optional records that the callback ran at all; the inner one is empty when the
    // picker was cancelled.
    std::optional<std::optional<fs::path>> answer;
    migrator.chooseDirectoryWithOpenPanel([&](std::optional<fs::path> folder) { answer = folder; });
    QFileDialog* dialog = testing::awaitShownDialog<QFileDialog>();
    ASSERT_TRUE(dialog) << "the picker never showed";
    // The storage folder does not exist yet: the picker opens in its nearest existing ancestor.
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), home);
    auto* details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(details);
    // The file dialog's model lists folders in the background, so the test waits for all four rows
    // before the picture.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return details->model()->rowCount(details->rootIndex()) == 4; }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(200));
    save(*dialog, "storage-picker");
    // Rejecting the dialog must reach the callback as an empty answer.
    dialog->reject();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);

    // The picker kept from that request shows again as it did, in a folder it now starts from.
    fs::create_directories(home / "QuorvaneData-旧");
    answer.reset();
    // answer was reset, so only this second request's callback can fill it.
    migrator.chooseDirectoryWithOpenPanel([&](std::optional<fs::path> folder) { answer = folder; });
    dialog = testing::awaitShownDialog<QFileDialog>();
    ASSERT_TRUE(dialog) << "the picker did not show again";
    details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(details);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return details->model()->rowCount(details->rootIndex()) == 5; }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(200));
    save(*dialog, "storage-picker-again");
    dialog->reject();
    // Waits for the cancelled second request's callback, so the picker's answer is handled before
    // the test ends.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return answer.has_value(); }));
}

// The classification rules: each Enabled box in the middle of its cell, under the column's title.
TEST_P(SettingsPagesScreenshotTest, ClassificationRulesWithTheirEnabledBoxes) {
    std::vector<ClipboardUserClassificationRule> rules;
    // Each tuple holds a name, the text to look for, the resulting category and the enabled flag.
    // The second rule is off, so its box is drawn unchecked.
    for (const auto& [name, value, result, enabled] : {std::tuple{"Invoices", "invoice", "Billing", true},
                                                       {"Tickets", "JIRA-", "Work", false},
                                                       {"发票", "发票号", "财务", true}}) {
        // validatedRule gives each rule the id "<name>-id", for example "Invoices-id".
        rules.push_back(ClipboardUserClassificationRuleDraft{
            name, ClipboardUserClassificationConditionKind::containsText, value, result, enabled}
                            .validatedRule(std::string(name) + "-id"));
    }
    // The rules are stored before the view model is made, so the tab finds them when it loads.
    ClipboardClassificationSettings::setUserRules(rules, defaults);
    ClassificationSettingsViewModel viewModel(defaults,
                                              std::make_unique<LocalClipboardClassificationService>());
    FakeAlertPresenter alerts;
    ClassificationUserRulesTab tab(viewModel, alerts);
    tab.resize(720, 360);
    tab.show();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return tab.table()->rowCount() == 3; }));
    // Selecting the disabled rule shows the selection colour over an unchecked box.
    tab.table()->selectRow(1);
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(tab, "rules");
}

// The classification window's tabs: the current one filled, its title readable.
TEST_P(SettingsPagesScreenshotTest, ClassificationWindowWithItsTabs) {
    FakeAlertPresenter alerts;
    ClassificationWindow window(std::make_unique<ClassificationSettingsViewModel>(
                                    defaults, std::make_unique<LocalClipboardClassificationService>()),
                                alerts);
    // Tab 1 is chosen before show(), so the window opens on it.
    window.selectTab(1);
    window.resize(780, 400);
    window.show();
    DesktopSession::processEventsFor(std::chrono::milliseconds(200));
    save(window, "classification-tabs");
}

// Bool × Bool gives four runs. The first flag picks the palette and the second the language, so
// the names run from "LightEnglish" to "DarkChinese".
INSTANTIATE_TEST_SUITE_P(Appearances, SettingsPagesScreenshotTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
