/*
 * Sounds the beep only under a QApplication; the count rises before that check either way.
 */
#include "platform/beep.h"

#include <QApplication>

namespace farnolia {

namespace {
std::int64_t beeps = 0;
}

void systemBeep() {
  ++beeps;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

std::int64_t systemBeepCount() { return beeps; }

}  // namespace farnolia
