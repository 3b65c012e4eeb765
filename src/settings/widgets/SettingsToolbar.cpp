/*
 * Shows a centred row of checkable tab segments, one per title, in an exclusive button group whose
 * ids are the title indices. selectedIndex_ records the chosen tab. The owner calls
 * setSelectedIndex, which stores the index before checking the button, so the toggle handler sees
 * no change and emits nothing. Only checks made some other way emit tabSelected.
 */
#include "settings/widgets/SettingsToolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>

#include "settings/widgets/SettingsToolbarTab.h"

namespace quorvane {

SettingsToolbar::SettingsToolbar(const QStringList& tabTitles, QWidget* parent)
    : QWidget(parent), tabTitles_(tabTitles), group_(new QButtonGroup(this)), row_(new QHBoxLayout(this)) {
    setFixedHeight(height);
    group_->setExclusive(true);
    row_->setContentsMargins(0, 8, 0, 8);
    row_->setSpacing(0);
    row_->addStretch(1);
    // Two stretches with the buttons inserted between them at 1 + index centre the row.
    row_->addStretch(1);
    rebuildButtons();
    // Any way a tab becomes checked counts (a click, the keyboard, an assistive technology's toggle
    // action); the owner's own selections store the index first and so emit nothing.
    connect(group_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (!checked || index == selectedIndex_) return;
        selectedIndex_ = index;
        emit tabSelected(index);
    });
}

void SettingsToolbar::setSelectedIndex(int index) {
    // Stored first so the toggle this causes matches selectedIndex_ and is not reported as a user
    // choice.
    selectedIndex_ = index;
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

void SettingsToolbar::setTabTitles(const QStringList& tabTitles) {
    tabTitles_ = tabTitles;
    rebuildButtons();
}

// Deletes the old buttons and gives each new one its segment shape: one title yields only; three
// yield first, middle, last.
void SettingsToolbar::rebuildButtons() {
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (int index = 0; index < tabTitles_.size(); ++index) {
        auto* button = new SettingsToolbarTab(tabTitles_[index], this);
        using Position = SettingsToolbarTab::Position;
        const bool first = index == 0;
        const bool last = index + 1 == tabTitles_.size();
        button->setPosition(first && last ? Position::only
                            : first       ? Position::first
                            : last        ? Position::last
                                          : Position::middle);
        button->setFixedSize(tabWidth, 28);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, index);
        row_->insertWidget(1 + index, button);
    }
    // When the stored index is past the new titles, no button is checked.
    if (QAbstractButton* button = group_->button(selectedIndex_)) button->setChecked(true);
}

}  // namespace quorvane
