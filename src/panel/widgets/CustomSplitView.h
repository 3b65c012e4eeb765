#pragma once

// The centred panel's split view: list on the left, detail on the right. Its divider draws nothing; the
// panel draws its own 1-point line in the middle of it, so the handle a person grabs is the line they see,
// with five pixels to spare on each side, under the resize cursor. Main thread only.

#include <QSplitter>

namespace quorvane {

class CustomSplitView : public QSplitter {
    Q_OBJECT
public:
    // As wide as the desktop's own splitters can be grabbed, the line in its middle pixel.
    static constexpr int grabWidth = 11;

    explicit CustomSplitView(QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

}  // namespace quorvane
