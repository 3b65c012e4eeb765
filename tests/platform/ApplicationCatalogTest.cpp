/*
 * Exercises InMemoryApplicationCatalog as a lookup service: listing, finding by identifier, by
 * display name, by X window class, resolving a whole WindowIdentity, and picking a localized name.
 * Entries are built by a small factory and each catalog is seeded in its constructor. Several
 * tests call uninstall mid-test, so the next lookup shows which candidate ranks second. Lookups
 * return optional applications, which identifierOf reduces to optional identifiers so EXPECT_EQ
 * can compare them with string literals.
 */
#include <gtest/gtest.h>

#include "platform/memory/InMemoryApplicationCatalog.h"

namespace quorvane {
namespace {

// Optional arguments default to no StartupWMClass, no Exec line and an offered (not NoDisplay)
// entry, so most calls name only identifier and display name.
InstalledApplication application(std::string identifier, std::string name, std::string wmClass = {},
                                 std::string exec = {}, bool noDisplay = false) {
    InstalledApplication made;
    made.identifier = std::move(identifier);
    made.name = std::move(name);
    made.startupWMClass = std::move(wmClass);
    made.exec = std::move(exec);
    made.noDisplay = noDisplay;
    return made;
}

// An empty result stays nullopt, so EXPECT_EQ against a literal fails visibly instead of
// dereferencing nothing.
std::optional<std::string> identifierOf(const std::optional<InstalledApplication>& found) {
    if (!found) return std::nullopt;
    return found->identifier;
}

TEST(ApplicationCatalogTest, ListsOnlyOfferedApplicationsButFindsEveryIdentifier) {
    InMemoryApplicationCatalog catalog(
        {application("org.b.Viewer", "Viewer"), application("org.a.Handler", "Handler", {}, {}, true),
         application("org.a.Editor", "Editor"), application("com.bitwarden.desktop", "Bitwarden")});
    std::vector<std::string> listed;
    // The NoDisplay "org.a.Handler" is absent, and the other three come back in a different order
    // from the one they were seeded in.
    for (const auto& app : catalog.installedApplications()) listed.push_back(app.identifier);
    EXPECT_EQ(listed, (std::vector<std::string>{"com.bitwarden.desktop", "org.a.Editor", "org.b.Viewer"}));

    // Hidden from the listing, a NoDisplay entry is still found by its exact identifier.
    EXPECT_EQ(identifierOf(catalog.applicationWithIdentifier("org.a.Handler")), "org.a.Handler");
    // A trailing ".desktop" is removed before matching. Identifiers match case-sensitively, and
    // ".desktop" alone leaves an empty identifier that finds nothing.
    EXPECT_EQ(identifierOf(catalog.applicationWithIdentifier("org.a.Editor.desktop")), "org.a.Editor");
    EXPECT_FALSE(catalog.applicationWithIdentifier("org.a.editor"));
    EXPECT_FALSE(catalog.applicationWithIdentifier(".desktop"));
    // An id that ends in ".desktop" itself, by its id or by its file name.
    EXPECT_EQ(identifierOf(catalog.applicationWithIdentifier("com.bitwarden.desktop")),
              "com.bitwarden.desktop");
    // The suffix is removed only once, so "com.bitwarden.desktop.desktop" resolves to the entry
    // whose identifier itself ends in ".desktop".
    EXPECT_EQ(identifierOf(catalog.applicationWithIdentifier("com.bitwarden.desktop.desktop")),
              "com.bitwarden.desktop");
    EXPECT_FALSE(catalog.applicationWithIdentifier(""));
}

TEST(ApplicationCatalogTest, FindsAnOfferedApplicationByNamePreferringTheExactUntranslatedName) {
    auto translated = application("org.c.Vault", "Coffre");
    translated.localizedNames = {{"en", "Keeper"}};
    InMemoryApplicationCatalog catalog(
        {application("org.a.Keeper", "KEEPER"), application("org.b.Keeper", "Keeper"), translated,
         application("org.d.Hidden", "Enpass", {}, {}, true), application("org.e.Pass", "Proton Pass")});
    // Three entries answer to "Keeper" ignoring case, but only org.b.Keeper's untranslated name
    // matches exactly, so it wins.
    EXPECT_EQ(identifierOf(catalog.applicationNamed("Keeper")), "org.b.Keeper");
    // After trimming whitespace, " keeper\n" has no exact match. Of the case-insensitive matches,
    // org.a.Keeper is chosen over org.b.Keeper and the translated one.
    EXPECT_EQ(identifierOf(catalog.applicationNamed(" keeper\n")), "org.a.Keeper");
    EXPECT_EQ(identifierOf(catalog.applicationNamed("coffre")), "org.c.Vault");
    EXPECT_EQ(identifierOf(catalog.applicationNamed("PROTON PASS")), "org.e.Pass");
    // NoDisplay entries are not found by name, a prefix such as "Proton" is not a match, and
    // whitespace-only input finds nothing.
    EXPECT_FALSE(catalog.applicationNamed("Enpass"));
    EXPECT_FALSE(catalog.applicationNamed("Proton"));
    EXPECT_FALSE(catalog.applicationNamed("  "));

    catalog.uninstall("org.a.Keeper");
    catalog.uninstall("org.b.Keeper");
    // With both untranslated "Keeper"s gone, only org.c.Vault's English localized name still
    // matches.
    EXPECT_EQ(identifierOf(catalog.applicationNamed("KEEPER")), "org.c.Vault");
}

TEST(ApplicationCatalogTest, ResolvesWindowClassesInOrderOfConfidence) {
    InMemoryApplicationCatalog catalog({
        application("org.keepassxc.KeePassXC", "KeePassXC", "", "keepassxc %f"),
        application("code", "Code", "Code", "/usr/share/code/code --unity-launch %F"),
        application("firefox-esr", "Firefox", "", "/usr/lib/firefox-esr/firefox-esr %u"),
        application("a.Utility", "Tool", "", "env GDK_BACKEND=x11 \"/opt/My Tool/tool\" --x"),
        application("a.HandlerFirst", "Handler", "handler", "", true),
        application("b.Handler", "Handler", "handler", ""),
        application("c.Misc", "Misc", "KeePassXC", ""),
    });
    // Arguments are the window's instance and class name, here both matching the "code" entry.
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("code", "Code")), "code");
    // StartupWMClass beats a matching identifier part.
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("keepassxc", "KeePassXC")), "c.Misc");
    catalog.uninstall("c.Misc");
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("keepassxc", "KeePassXC")),
              "org.keepassxc.KeePassXC");
    // Neither class name equals a StartupWMClass, so the class "firefox-esr" is matched against
    // the identifier.
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("Navigator", "firefox-esr")), "firefox-esr");
    // "tool" is found only through the Exec line, which is read past "env", its variable
    // assignment and a quoted path containing a space.
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("tool", "")), "a.Utility");
    // An offered application wins over a NoDisplay one; a NoDisplay one is still found alone.
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("handler", "Handler")), "b.Handler");
    catalog.uninstall("b.Handler");
    EXPECT_EQ(identifierOf(catalog.applicationForWindowClass("handler", "Handler")), "a.HandlerFirst");

    // Empty instance and class match nothing, even though several entries have an empty
    // StartupWMClass.
    EXPECT_FALSE(catalog.applicationForWindowClass("", ""));
    EXPECT_FALSE(catalog.applicationForWindowClass("unknown", "Unknown"));
}

TEST(ApplicationCatalogTest, WindowsResolveByApplicationIdThenDesktopFileThenWindowClass) {
    auto nautilus = application("org.gnome.Nautilus", "Files", "", "nautilus --new-window");
    nautilus.localizedNames = {{"de", "Dateien"}};
    InMemoryApplicationCatalog catalog({nautilus, application("org.kde.dolphin", "Dolphin", "dolphin"),
                                        application("org.kde.okular", "Okular", "okular")});
    // The resolver is a callable from a WindowIdentity to an optional ApplicationIdentity of
    // identifier and display name.
    const auto resolve = catalog.identityResolver();

    WindowIdentity window;
    window.gtkApplicationId = " org.gnome.Nautilus ";
    window.kdeDesktopFile = "/usr/share/applications/org.kde.okular.desktop";
    window.wmClassInstance = "dolphin";
    window.wmClassName = "dolphin";
    // All three fields name different applications. The GTK application id wins, trimmed of its
    // surrounding spaces.
    EXPECT_EQ(resolve(window), (ApplicationIdentity{"org.gnome.Nautilus", "Files"}));

    window.gtkApplicationId = "org.gnome.Unknown";
    // An unknown GTK id falls through to the KDE desktop file, matched by its file name without
    // directory and ".desktop".
    EXPECT_EQ(resolve(window), (ApplicationIdentity{"org.kde.okular", "Okular"}));
    window.kdeDesktopFile = "org.kde.unknown";
    EXPECT_EQ(resolve(window), (ApplicationIdentity{"org.kde.dolphin", "Dolphin"}));
    window.wmClassInstance = " nautilus\n";
    window.wmClassName = std::nullopt;
    // Only the instance is left, trimmed, and matched to Nautilus through its Exec program name; a
    // missing class name is tolerated.
    EXPECT_EQ(resolve(window), (ApplicationIdentity{"org.gnome.Nautilus", "Files"}));
    window.wmClassInstance = "unknown";
    EXPECT_FALSE(resolve(window));
    EXPECT_FALSE(resolve(WindowIdentity{}));
}

TEST(ApplicationCatalogTest, ResolverNamesAnEntryWithoutNameByItsIdentifier) {
    InMemoryApplicationCatalog catalog;
    catalog.install("org.example.Nameless", "");
    const auto resolve = catalog.identityResolver();
    WindowIdentity window;
    window.gtkApplicationId = "org.example.Nameless";
    // An entry installed with an empty name reports its identifier as the name.
    EXPECT_EQ(resolve(window), (ApplicationIdentity{"org.example.Nameless", "org.example.Nameless"}));
    // A window the catalog does not know is left to fallbackApplicationIdentity().
    window.gtkApplicationId = "org.example.Stranger";
    window.wmClassName = "Stranger";
    EXPECT_EQ(resolve(window), std::nullopt);
}

TEST(ApplicationCatalogTest, LocalizedNamesFollowTheLocaleFallbackOrder) {
    auto app = application("org.a.App", "Files");
    app.localizedNames = {{"sr", "Датотеке"}, {"sr@latin", "Datoteke"}, {"sr_RS@latin", "Datoteke RS"},
                          {"zh_CN", "文件"},  {"pt", "Arquivos"},       {"pt_BR", "Arquivos BR"}};
    // Lookup tries lang_COUNTRY@modifier, then lang@modifier, lang_COUNTRY and lang, ignoring any
    // ".UTF-8" encoding. For example, sr_ME@latin has no exact entry and falls to sr@latin.
    EXPECT_EQ(app.localizedName("sr_RS.UTF-8@latin"), "Datoteke RS");
    EXPECT_EQ(app.localizedName("sr_ME@latin"), "Datoteke");
    EXPECT_EQ(app.localizedName("sr_ME.UTF-8"), "Датотеке");
    EXPECT_EQ(app.localizedName("zh_CN.UTF-8"), "文件");
    EXPECT_EQ(app.localizedName("pt_BR"), "Arquivos BR");
    EXPECT_EQ(app.localizedName("pt_PT"), "Arquivos");
    // Only zh_CN exists, and no bare "zh", so zh_TW gets the untranslated name, as do "C" and the
    // empty locale.
    EXPECT_EQ(app.localizedName("zh_TW"), "Files");
    EXPECT_EQ(app.localizedName("C"), "Files");
    EXPECT_EQ(app.localizedName(""), "Files");
}

}  // namespace
}  // namespace quorvane
