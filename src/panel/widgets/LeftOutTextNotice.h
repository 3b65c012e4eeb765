#pragma once

// The notice under a text of which only the head is laid out (the detail pane, a pin window): set in the
// secondary colour on a faint tint of the accent, apart from the text itself, so it never reads as part of
// the entry and is never selected with it. Hidden while it has no text. Main thread only.

#include <QLabel>

namespace quorvane {

class LeftOutTextNotice : public QLabel {
    Q_OBJECT
public:
    explicit LeftOutTextNotice(QWidget* parent = nullptr);

    // Shows `text`; an empty text hides the notice.
    void setNotice(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvane
