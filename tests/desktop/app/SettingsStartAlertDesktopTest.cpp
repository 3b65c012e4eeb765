// The real program started over settings it cannot read, on a desktop with an accessibility bus: the alert
// it shows at the start is read as a screen reader reads it, names the copy the unread settings are kept
// in, and that copy holds them byte for byte. Programs the broken file lists as ignored stay ignored.
// Pictures of the alert, light and dark (a KDE session with dark colours), English and Chinese, land in the
// screenshot folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "desktop/support/AccessibleDesktopTest.h"
#include "desktop/support/AtSpiTreeReader.h"
#include "desktop/support/FakeDesktop.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryManager.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::AtSpiNode;
using testing::AtSpiTreeReader;
using testing::DesktopSession;

// The dark colours of a KDE session, which Qt reads from kdeglobals: each colour group's ground and text.
std::string darkKdeGlobals() {
    std::string groups = "[General]\nwidgetStyle=Fusion\n";
    for (const auto& [group, ground, text] : {std::tuple{"Window", "43,43,46", "232,232,234"},
                                              {"View", "30,30,32", "232,232,234"},
                                              {"Button", "58,58,61", "232,232,234"},
                                              {"Selection", "61,142,240", "255,255,255"}}) {
        groups += std::string("\n[Colors:") + group + "]\nBackgroundNormal=" + ground +
                  "\nForegroundNormal=" + text + "\n";
    }
    return groups;
}

class SettingsStartAlertDesktopTest : public testing::AccessibleDesktopTest,
                                      public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        AccessibleDesktopTest::SetUp();
        if (!desktopReady()) return;
        dark_ = std::get<0>(GetParam());
        chinese_ = std::get<1>(GetParam());
        if (chinese_) expectedTexts_.set(AppLanguage::defaultsKey, std::string("zh-Hans"));
        language_ = std::make_unique<StandardAppLanguage>(expectedTexts_);
        std::filesystem::create_directories(settingsFile().parent_path());
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        language_.reset();
    }

    std::filesystem::path settingsFile() const { return directory_ / "config/Quorvane/settings.json"; }
    std::string keptCopy() const { return settingsFile().string() + ".corrupt"; }

    void writeSettings(const std::string& bytes) const {
        std::ofstream(settingsFile(), std::ios::binary) << bytes;
    }

    void start() {
        QProcessEnvironment environment = session_->programEnvironment();
        const auto folder = [&](const char* name) {
            return QString::fromStdString((directory_ / name).string());
        };
        environment.insert("XDG_CONFIG_HOME", folder("config"));
        environment.insert("XDG_DATA_HOME", folder("data"));
        environment.insert("XDG_RUNTIME_DIR", folder("runtime"));
        environment.insert("QUORVANE_STORAGE_DIRECTORY", folder("storage"));
        environment.remove("KDE_SESSION_VERSION");
        environment.remove("QT_QPA_PLATFORMTHEME");
        environment.insert("XDG_CURRENT_DESKTOP", "openbox");
        if (dark_) {
            std::ofstream(directory_ / "config/kdeglobals") << darkKdeGlobals();
            environment.insert("XDG_CURRENT_DESKTOP", "KDE");
            environment.insert("KDE_SESSION_VERSION", "5");
            environment.insert("QT_QPA_PLATFORMTHEME", "kde");
        }
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(QUORVANE_EXECUTABLE, {});
        ASSERT_TRUE(program_.waitForStarted(5000));
    }

    // The program's alert once it shows with its labels; none when it never does.
    std::optional<AtSpiNode> awaitAlert(AtSpiTreeReader& reader) {
        std::optional<AtSpiNode> alert;
        DesktopSession::processEventsUntil(
            [&] {
                tree_ = reader.tree(program_.processId());
                const auto alerts = AtSpiTreeReader::find(tree_, "alert message");
                if (alerts.empty() || AtSpiTreeReader::find(tree_, "label").empty()) return false;
                alert = alerts.front();
                return true;
            },
            20s);
        log_ += program_.readAll();
        return alert;
    }

    // The labels showing in the alert.
    QStringList shownLabels() const {
        QStringList labels;
        for (const AtSpiNode& label : AtSpiTreeReader::find(tree_, "label")) labels.push_back(label.name);
        return labels;
    }

    // Checks the alert gives its title and `message` (which names the kept copy), then saves its picture.
    void expectAlertNamingTheKeptCopy(const std::string& message, const QString& state) {
        AtSpiTreeReader reader(session_->sessionBusAddress());
        const auto alert = awaitAlert(reader);
        ASSERT_TRUE(alert) << "no alert came up\n"
                           << testing::describe(tree_).toStdString() << "\n"
                           << log_.toStdString();
        const QStringList labels = shownLabels();
        EXPECT_TRUE(labels.contains(QString::fromStdString(L10n::text(L10nKey::settingsUnreadableTitle))))
            << labels.join(" | ").toStdString();
        EXPECT_TRUE(labels.contains(QString::fromStdString(message))) << labels.join(" | ").toStdString();
        EXPECT_FALSE(
            AtSpiTreeReader::find(tree_, "push button", QString::fromStdString(L10n::text(L10nKey::ok)))
                .empty())
            << testing::describe(tree_).toStdString();

        const auto extents = reader.extents(*alert);
        ASSERT_TRUE(extents && !extents->isEmpty());
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen->geometry().contains(*extents)) << "the alert is not all on the screen";
        // The alert is on the bus before it is painted; a busy machine paints it late.
        const QImage picture = DesktopSession::paintedScreenArea(*extents);
        ASSERT_FALSE(picture.isNull());
        // The palette the desktop asked for: the alert's ground near its bottom right corner.
        const QColor ground = picture.pixelColor(picture.width() - 4, picture.height() - 4);
        EXPECT_EQ(UiColors::contrastRatio(ground, Qt::black) < UiColors::contrastRatio(ground, Qt::white),
                  dark_)
            << "ground " << ground.name().toStdString();
        QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
        const QString name = QStringLiteral(QUORVANE_SCREENSHOT_DIR "/settings-start-alert-%1-%2-%3.png")
                                 .arg(state, dark_ ? "dark" : "light", chinese_ ? "zh" : "en");
        EXPECT_TRUE(picture.save(name)) << name.toStdString();
    }

    // The texts the history holds, sorted; empty while it cannot be read.
    std::vector<std::string> storedTexts() const {
        std::vector<std::string> texts;
        sqlite3* db = nullptr;
        const auto file = directory_ / "storage/clipboard_history.sqlite";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT content FROM ClipboardHistoryContent ORDER BY content", -1,
                                   &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    const auto* text = sqlite3_column_text(statement, 0);
                    if (text) texts.emplace_back(reinterpret_cast<const char*>(text));
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return texts;
    }

    testing::TemporaryDirectory directory_;
    QProcess program_;
    QByteArray log_;
    std::vector<AtSpiNode> tree_;
    bool dark_ = false;
    bool chinese_ = false;
    // What the test expects to read, in the language the program speaks.
    InMemoryUserDefaults expectedTexts_;
    std::unique_ptr<StandardAppLanguage> language_;
};

// A file that is not JSON: the language it names is read back, so the alert speaks the user's; the list of
// ignored programs it may have named after the cut cannot be, so the alert says capture waits for it.
class UnreadableSettingsFileAlertTest : public SettingsStartAlertDesktopTest {};

TEST_P(UnreadableSettingsFileAlertTest, TheFileIsKeptAndNamed) {
    if (!desktopReady()) return;
    const std::string garbage = std::string("{\"AppLanguage\": \"") + (chinese_ ? "zh-Hans" : "en") +
                                "\", \"CustomDataDirectory\": \"/media/\xff\xfe";
    writeSettings(garbage);
    start();
    expectAlertNamingTheKeptCopy(L10n::text(L10nKey::settingsUnreadableFileMessage, keptCopy()) + "\n\n" +
                                     L10n::text(L10nKey::settingsIgnoredAppsUnread),
                                 "file");

    QFile kept(QString::fromStdString(keptCopy()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the unread settings were not kept";
    EXPECT_EQ(kept.readAll().toStdString(), garbage);
}

class MistypedStorageFolderAlertTest : public SettingsStartAlertDesktopTest {};

TEST_P(MistypedStorageFolderAlertTest, TheSettingsAreKeptAndNamed) {
    if (!desktopReady()) return;
    const std::string settings = std::string("{\"AppLanguage\": \"") + (chinese_ ? "zh-Hans" : "en") +
                                 "\", \"DidCompleteOnboarding\": true, \"" +
                                 DataDirectoryManager::customDataDirectoryKey + "\": 42}";
    writeSettings(settings);
    start();
    expectAlertNamingTheKeptCopy(L10n::text(L10nKey::settingsUnreadableStorageFolderMessage, keptCopy()),
                                 "folder");

    QFile kept(QString::fromStdString(keptCopy()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the settings were not kept";
    EXPECT_EQ(kept.readAll().toStdString(), settings);
}

// A settings file cut off, or with a trailing comma, that lists an ignored program: the program stays
// ignored from the first copy on, and another program's copy is handled as the alert says: held until the
// alert is answered when the list is cut off, recorded at once when it was read whole.
class BrokenSettingsIgnoredProgramTest : public SettingsStartAlertDesktopTest {
protected:
    // Copies `text` while a window of the program `wmClass` (instance and class) is in front, and keeps it
    // in front for many polls of a loaded machine: the copy is taken while it is.
    void copyIn(testing::FakeDesktop& desktop, xcb_window_t window, const std::string& text) {
        desktop.activate(window);
        desktop.sync();
        ASSERT_TRUE(DesktopSession::copyWithXclip(QByteArray::fromStdString(text), "UTF8_STRING"));
        DesktopSession::processEventsFor(2500ms);
    }

    void run(const std::string& settings, bool held) {
        writeSettings(settings);
        testing::FakeDesktop desktop;
        const auto vault = desktop.createWindow();
        desktop.setString(vault, "WM_CLASS", std::string("vault\0Vault.Secrets\0", 20), "STRING");
        const auto notes = desktop.createWindow();
        desktop.setString(notes, "WM_CLASS", std::string("notes\0Notizen.App\0", 19), "STRING");
        desktop.sync();
        start();
        const std::string ignored = held ? L10n::text(L10nKey::settingsIgnoredAppsCutOff, "Vault.Secrets")
                                         : L10n::text(L10nKey::settingsIgnoredAppsReadBack, "Vault.Secrets");
        expectAlertNamingTheKeptCopy(
            L10n::text(L10nKey::settingsUnreadableFileMessage, keptCopy()) + "\n\n" + ignored,
            held ? "cut-off-list" : "trailing-comma");
        if (HasFatalFailure()) return;
        QFile kept(QString::fromStdString(keptCopy()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll().toStdString(), settings) << "the file as the user left it is kept";

        copyIn(desktop, vault, "Tresor-Geheimnis ключ 秘密 (ignored)");
        copyIn(desktop, notes, "Notiz über Ωmega 笔记");
        if (held) {
            // Nothing is recorded while the alert is up; answered, capture goes on.
            AtSpiTreeReader reader(session_->sessionBusAddress());
            const auto ok = AtSpiTreeReader::find(reader.tree(program_.processId()), "push button",
                                                  QString::fromStdString(L10n::text(L10nKey::ok)));
            ASSERT_FALSE(ok.empty());
            ASSERT_TRUE(reader.doAction(ok.front(), "press"));
            ASSERT_TRUE(DesktopSession::processEventsUntil(
                [&] { return (log_ += program_.readAll()).contains("Capture goes on"); }, 20s))
                << log_.toStdString();
            // The program is through with the closing alert (its screen-reader side may hold its loop a
            // while) before the next copy, which must be checked while its program is in front.
            ASSERT_TRUE(DesktopSession::processEventsUntil(
                [&] {
                    return AtSpiTreeReader::find(reader.tree(program_.processId()), "alert message").empty();
                },
                20s));
            copyIn(desktop, vault, "Tresor nach der Antwort 秘密 (ignored)");
            copyIn(desktop, notes, "Notiz nach der Antwort");
        }
        const std::vector<std::string> expected = {held ? "Notiz nach der Antwort" : "Notiz über Ωmega 笔记"};
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return storedTexts() == expected; }, 20s))
            << "stored: " << ::testing::PrintToString(storedTexts()) << "\n"
            << (log_ += program_.readAll()).toStdString();
        // The read-back list is in the settings as they are now written.
        const auto written = JsonFileUserDefaults(settingsFile());
        const auto list = ClipboardIgnoredAppsSettings::ignoredAppBundleIdentifiers(written);
        EXPECT_TRUE(std::count(list.begin(), list.end(), "Vault.Secrets")) << ::testing::PrintToString(list);
        desktop.destroyWindow(vault);
        desktop.destroyWindow(notes);
    }

    std::string language() const { return chinese_ ? "zh-Hans" : "en"; }
};

TEST_P(BrokenSettingsIgnoredProgramTest, ACutOffListHoldsCaptureUntilTheAlertIsAnswered) {
    if (!desktopReady()) return;
    run("{\n  \"AppLanguage\": \"" + language() + "\",\n  \"ClipboardIgnoredAppBundleIdentifiers\": [\n" +
            "    \"Vault.Secrets\",\n    \"org.exa",
        true);
}

TEST_P(BrokenSettingsIgnoredProgramTest, ATrailingCommaKeepsTheListAndCaptureGoesOn) {
    if (!desktopReady()) return;
    run("{\"AppLanguage\": \"" + language() +
            "\", \"ClipboardIgnoredAppBundleIdentifiers\": [\"Vault.Secrets\",], \"DidCompleteOnboarding\": "
            "true,}",
        false);
}

std::string appearanceName(const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
    return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
           (std::get<1>(info.param) ? "Chinese" : "English");
}

INSTANTIATE_TEST_SUITE_P(Appearances, UnreadableSettingsFileAlertTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), appearanceName);
INSTANTIATE_TEST_SUITE_P(Appearances, BrokenSettingsIgnoredProgramTest,
                         ::testing::Combine(::testing::Values(false), ::testing::Bool()), appearanceName);
INSTANTIATE_TEST_SUITE_P(Appearances, MistypedStorageFolderAlertTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), appearanceName);

}  // namespace
}  // namespace quorvane
