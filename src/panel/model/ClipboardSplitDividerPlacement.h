#pragma once

// Where the divider of the centred panel's split view stands: the list side's width, remembered under
// "ClipboardSplitView" as a number and put back between the two sides' minimum widths. Pure functions over
// plain values, except the two that read and write the settings. Main thread only.

#include <optional>

namespace quorvane {

class UserDefaults;

class ClipboardSplitDividerPlacement {
public:
    ClipboardSplitDividerPlacement() = delete;

    static constexpr const char* defaultsKey = "ClipboardSplitView";
    static constexpr int minimumListWidth = 150;
    static constexpr int minimumDetailWidth = 200;
    // The list's width until the user moves the divider.
    static constexpr int defaultListWidth = 180;

    // The remembered width; none when missing, not a number, not finite or not positive.
    static std::optional<double> savedListWidth(const UserDefaults& userDefaults);
    static void saveListWidth(UserDefaults& userDefaults, double width);

    // The list's width when the two views are put into a split view sharing `width` (the handle left out)
    // with a list now `currentListWidth` wide: the remembered width kept within both minimums (the list's
    // when the room is too small for both), else the default width while the list is all but collapsed, else
    // none (the divider stays).
    static std::optional<int> listWidth(std::optional<double> remembered, int width, int currentListWidth);
};

}  // namespace quorvane
