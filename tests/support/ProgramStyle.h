#pragma once

// The program's style over Fusion: the check boxes as the program draws them, the rest as Fusion does, so
// pictures look alike on every machine. Header-only: for programs that link the widgets.

#include <QApplication>
#include <QStyleFactory>

#include "ui/OutlinedIndicatorStyle.h"

namespace quorvane::testing {

inline void useProgramStyle() {
    QApplication::setStyle(new OutlinedIndicatorStyle(QStyleFactory::create("Fusion")));
}

}  // namespace quorvane::testing
