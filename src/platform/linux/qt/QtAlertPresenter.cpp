#include "platform/linux/qt/QtAlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <memory>
#include <vector>

namespace quorvane {

namespace {

QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::warning:
            return QMessageBox::Warning;
        case AlertStyle::critical:
            return QMessageBox::Critical;
        case AlertStyle::informational:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

void QtAlertPresenter::present(const Alert& alert, Completion completion) {
    show(alert, 0, std::move(completion));
}

void QtAlertPresenter::presentWithEscapeButton(const Alert& alert, std::size_t escapeButton,
                                               Completion completion) {
    show(alert, escapeButton, std::move(completion));
}

namespace {

// Main thread only, as every dialog.
QPointer<QWidget>& currentAnsweringWindow() {
    static QPointer<QWidget> window;
    return window;
}

// The last of our windows that was active and the windows it belongs to, nearest first, followed from the
// first presenter on: a dialog that was active last is gone once answered, its window stays.
std::vector<QPointer<QWidget>>& lastActiveWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void rememberActive(QWidget* window) {
    auto& windows = lastActiveWindows();
    windows.clear();
    for (; window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        windows.emplace_back(window);
}

// Started by the first presenter or lookup made once the application exists.
void followActiveWindows() {
    static bool following = false;
    if (following || !qApp) return;
    following = true;
    rememberActive(QApplication::activeWindow());
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focused) {
        if (!focused) return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == focused) rememberActive(widget);
        }
    });
}

// The window last active, or the nearest window it belongs to, while it is still shown: what finishes after
// the user's last answer (a storage move's copy) may come before the window manager has made that window
// active again, or while the user is in another program.
QWidget* lastShownActiveWindow() {
    for (const QPointer<QWidget>& window : lastActiveWindows()) {
        if (window && window->isVisible()) return window;
    }
    return nullptr;
}

}  // namespace

QtAlertPresenter::QtAlertPresenter(QWidget* parent) : parent_(parent) {
    followActiveWindows();
}

QtAlertPresenter::AnsweringWindow::AnsweringWindow(QWidget* window) : previous_(currentAnsweringWindow()) {
    if (window) currentAnsweringWindow() = window->window();
}

QtAlertPresenter::AnsweringWindow::~AnsweringWindow() {
    currentAnsweringWindow() = previous_;
}

QWidget* QtAlertPresenter::askingWindow(QWidget* own) {
    followActiveWindows();
    if (own) return own->window();
    // Before the active window: the answered dialog itself may still count as active while it goes.
    if (QWidget* answering = currentAnsweringWindow()) return answering;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return lastShownActiveWindow();
}

void QtAlertPresenter::show(const Alert& alert, std::size_t escapeButton, Completion completion) {
    QWidget* parent = askingWindow(parent_.data());
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);

    box->setIcon(iconOf(alert.style));
    box->setText(QString::fromStdString(alert.messageText));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttonTitles) {
        // One role for all: the button box lays roles out in the desktop's order, which would reorder them.
        buttons.push_back(box->addButton(QString::fromStdString(title), QMessageBox::ActionRole));
    }
    if (!buttons.empty()) {
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        box->setEscapeButton(buttons[escapeButton < buttons.size() ? escapeButton : 0]);
    }

    // Shared by both ends of the box, so exactly one of them answers.
    auto pending = std::make_shared<Completion>(std::move(completion));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, pending] {
        if (!*pending) return;
        std::optional<std::size_t> pressed;
        for (std::size_t index = 0; index < buttons.size(); ++index) {
            if (box->clickedButton() == buttons[index]) pressed = index;
        }
        const Completion answer = std::move(*pending);
        *pending = nullptr;
        const AnsweringWindow answering(box->parentWidget());
        answer(pressed);
    });
    QObject::connect(box, &QObject::destroyed, [pending] {
        if (!*pending) return;
        const Completion answer = std::move(*pending);
        *pending = nullptr;
        answer(std::nullopt);
    });
    showModal(*box);
}

void QtAlertPresenter::showModal(QDialog& dialog) {
    // Pin windows stay above all others, so a dialog that only followed its window could open under one:
    // it stays on top itself when its window does, or when it has no window on show to be kept above.
    QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // A child dialog is kept above its window by the window manager and blocks only that window (open()
    // makes it window-modal); a dialog of no window blocks them all.
    if (dialog.parentWidget()) {
        dialog.open();
        return;
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
}

}  // namespace quorvane
