/*
 * Keeps a map from key combination to a record of its system grab, its action and a numeric id,
 * and mirrors every change to that map into user defaults as a JSON list of the combinations.
 * Registering asks the registrar for a grab unless in testing mode, where only the record is kept.
 * Presses come back through the handler installed in the constructor, are matched to a record by
 * id, and run their action later on the main queue, guarded by the shared alive flag. The mutating
 * calls expect to run on the main queue.
 */
#include "hotkeys/model/HotkeyManager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <tuple>

#include "base/Logger.h"
#include "base/ThreadRule.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "HotkeyManager";

// Ctrl with these keys belongs to every program (undo, cut, copy, paste, quit, close) or to the desktop.
constexpr std::array<std::uint16_t, 8> kSystemShortcutKeyCodes{6, 7, 8, 9, 12, 13, 48, 49};

}  // namespace

HotkeyManager::HotkeyManager(std::string userDefaultsKey, HotkeyRegistrar& registrar,
                             UserDefaults& userDefaults, MainQueue& mainQueue, bool isTestingMode)
    : userDefaultsKey_(std::move(userDefaultsKey)),
      isTestingMode_(isTestingMode),
      registrar_(registrar),
      userDefaults_(userDefaults),
      mainQueue_(mainQueue) {
    eventHandler_ = registrar_.installPressHandler(
        [this](const HotkeyRegistrar::Press& press) { handleHotKeyEvent(press); });
}

HotkeyManager::~HotkeyManager() {
    // Grabs go first, then the handler, so no press can arrive for a half-torn-down manager;
    // clearing the flag makes any action already posted to the main queue skip itself.
    unregisterAll();
    eventHandler_.reset();
    *alive_ = false;
}

bool HotkeyManager::testingModeFromEnvironment() {
    return std::getenv(testingEnvironmentVariable) != nullptr;
}

bool HotkeyManager::isRefused(const KeyCombo& keyCombo) {
    // Refused: Command alone with one of the listed key codes (Command with 9, but not Command and
    // Shift with 9), or no meaningful modifier at all unless the key is a function key.
    const std::uint64_t modifiers = keyCombo.meaningfulModifiers();
    if (modifiers == hotkeyModifierCommand &&
        std::find(kSystemShortcutKeyCodes.begin(), kSystemShortcutKeyCodes.end(), keyCombo.keyCode) !=
            kSystemShortcutKeyCodes.end()) {
        return true;
    }
    return modifiers == 0 && !KeyCombo::isFunctionKey(keyCombo.keyCode);
}

void HotkeyManager::release(HotkeyInfo& info) {
    // Reset the reference with the release, so a record can never release the same grab twice.
    if (info.hotKeyRef && !isTestingMode_) registrar_.unregisterHotkey(*info.hotKeyRef);
    info.hotKeyRef.reset();
}

bool HotkeyManager::registerHotkey(const KeyCombo& keyCombo, std::function<void()> action) {
    QUORVANE_EXPECT_ON(mainQueue_);
    if (isRefused(keyCombo)) return false;

    const auto existing = registeredHotkeys_.find(keyCombo);
    // Re-registering a combination drops its old grab first; the old record stays in the map until
    // it is overwritten or erased below.
    if (existing != registeredHotkeys_.end()) release(existing->second);

    // The counter advances even when the grab fails, so an id is never handed out twice and a
    // press for a released grab matches no record.
    const std::uint32_t id = nextHotkeyID_++;
    std::optional<HotkeyRegistrar::HotkeyRef> ref;
    if (!isTestingMode_) {
        const auto result = registrar_.registerHotkey(keyCombo.keyCode, keyCombo.modifierFlags, id);
        if (result.status != HotkeyRegistrar::statusOK) {
            // Retries while another program holds the combination fail the same way; that is said once.
            const auto [failure, isNew] = lastFailures_.try_emplace(keyCombo, result.status);
            // Logged when the combination first fails or fails with a different status: status 5,
            // then 5 again, then 7 logs twice.
            if (isNew || failure->second != result.status) {
                Logger::error("Failed to register hotkey " + keyCombo.displayString() + ": " +
                                  std::to_string(result.status),
                              kLogCategory);
            }
            failure->second = result.status;
            // The earlier record's grab is gone already: a record that kept it would claim a hot key that
            // no longer fires.
            if (existing != registeredHotkeys_.end()) {
                registeredHotkeys_.erase(existing);
                saveRegisteredHotkeys();
            }
            return false;
        }
        ref = result.ref;
        // After a success a later failure counts as new and is logged again.
        lastFailures_.erase(keyCombo);
    }

    registeredHotkeys_[keyCombo] = HotkeyInfo{ref, std::move(action), id};
    saveRegisteredHotkeys();
    return true;
}

void HotkeyManager::unregister(const KeyCombo& keyCombo) {
    QUORVANE_EXPECT_ON(mainQueue_);
    const auto found = registeredHotkeys_.find(keyCombo);
    if (found == registeredHotkeys_.end()) return;
    release(found->second);
    registeredHotkeys_.erase(found);
    saveRegisteredHotkeys();
}

void HotkeyManager::unregisterAll() {
    QUORVANE_EXPECT_ON(mainQueue_);
    for (auto& [combo, info] : registeredHotkeys_) release(info);
    registeredHotkeys_.clear();
    saveRegisteredHotkeys();
}

std::vector<KeyCombo> HotkeyManager::registeredKeyCombos() const {
    std::vector<KeyCombo> combos;
    combos.reserve(registeredHotkeys_.size());
    for (const auto& [combo, info] : registeredHotkeys_) combos.push_back(combo);
    // Sorted by key code, then modifier flags, so the saved list does not depend on the map's
    // iteration order.
    std::sort(combos.begin(), combos.end(), [](const KeyCombo& left, const KeyCombo& right) {
        return std::tie(left.keyCode, left.modifierFlags) < std::tie(right.keyCode, right.modifierFlags);
    });
    return combos;
}

bool HotkeyManager::isRegistered(const KeyCombo& keyCombo) const {
    return registeredHotkeys_.count(keyCombo) > 0;
}

void HotkeyManager::saveRegisteredHotkeys() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& combo : registeredKeyCombos()) list.push_back(combo.json());
    const std::string text = list.dump();
    userDefaults_.set(userDefaultsKey_, Data(text.begin(), text.end()));
}

void HotkeyManager::handleHotKeyEvent(const HotkeyRegistrar::Press& press) {
    for (const auto& [combo, info] : registeredHotkeys_) {
        // Lookup is by the id given at registration; a press whose id matches no record is
        // ignored.
        if (info.id != press.id) continue;
        lastHotkeyTimestamp_ = press.timestamp;
        // Never inside the event path: the action may register or unregister hot keys itself.
        mainQueue_.post([alive = std::weak_ptr<bool>(alive_), action = info.action] {
            // The action was copied into the closure, so it still runs if its record was
            // unregistered after the press, but not once the manager is destroyed.
            const auto owner = alive.lock();
            if (owner && *owner && action) action();
        });
        return;
    }
}

}  // namespace quorvane
