// Fonts need a QGuiApplication: one for the whole test program, on the offscreen platform.

#include <QGuiApplication>

#include "tests/support/qt_environment.h"

namespace {

MORVI_QT_TEST_ENVIRONMENT(QGuiApplication);

}  // namespace
