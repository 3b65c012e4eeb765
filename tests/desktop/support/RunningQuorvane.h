#pragma once

// The real quorvane program with the floating presentation, on a private accessible desktop, for the tests
// that open its panel with the hot key over another program: started with its own settings and storage,
// stopped when this goes away. Main thread of the desktop test program.

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <optional>

#include "desktop/support/AccessibilityBusSession.h"
#include "support/TemporaryDirectory.h"

namespace quorvane::testing {

class RunningQuorvane {
public:
    RunningQuorvane() = default;
    ~RunningQuorvane();
    RunningQuorvane(const RunningQuorvane&) = delete;
    RunningQuorvane& operator=(const RunningQuorvane&) = delete;

    // Starts it on `session`'s desktop, drawing at `scale`, and waits until its hot key is grabbed; false
    // (its output in log()) when it does not get there.
    bool start(const AccessibilityBusSession& session, int scale);
    // The panel's window on the screen, in the X server's pixels, once one of `size` shows.
    std::optional<QRect> panelFrame(QSize size);
    // The panel's size in the X server's pixels at `scale`.
    static QSize panelSize(int scale);

    std::int64_t processId() const { return process_.processId(); }
    // Everything it printed so far.
    const QByteArray& log();

private:
    TemporaryDirectory directory_;
    QProcess process_;
    QByteArray log_;
};

}  // namespace quorvane::testing
