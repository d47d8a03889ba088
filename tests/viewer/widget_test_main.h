// The widget tests share one program, so that the Qt headers they all read are compiled
// once a batch of tests instead of once a test. Each test class registers itself here by
// name; the program runs the class its first argument names, as that class's own
// QTEST_MAIN would, in a process of its own (ctest starts one per class).
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace dl::test {

enum class TestApp { Widgets, Core };   // a QApplication, or a QCoreApplication only
using WidgetTestMaker = std::function<std::unique_ptr<QObject>()>;

bool registerWidgetTest(const char* name, TestApp app, WidgetTestMaker make);

}  // namespace dl::test

#define DL_WIDGET_TEST_WITH(Class, App)                                                                       \
    static const bool dlRegistered##Class = ::dl::test::registerWidgetTest(#Class, ::dl::test::TestApp::App, \
                                                                           [] { return std::make_unique<Class>(); });
// In place of QTEST_MAIN(Class) and QTEST_GUILESS_MAIN(Class).
#define DL_WIDGET_TEST(Class) DL_WIDGET_TEST_WITH(Class, Widgets)
#define DL_GUILESS_TEST(Class) DL_WIDGET_TEST_WITH(Class, Core)
