/*
 * Keeps a name-keyed registry of test classes, filled by static registrations before main runs,
 * and a main that picks one class by its first argument, builds the Qt application that class
 * asked for, and runs it under Qt Test with the remaining arguments.
 */
#include "tests/viewer/widget_test_main.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace dl::test {
namespace {

struct Registered {
    TestApp app;
    WidgetTestMaker make;
};

// A function-local static, so registrations from other files' static initialisers find it
// constructed whatever order those initialisers run in.
std::map<std::string, Registered>& registry() {
    static std::map<std::string, Registered> tests;
    return tests;
}

}  // namespace

bool registerWidgetTest(const char* name, TestApp app, WidgetTestMaker make) {
    // A second registration under the same name replaces the first.
    registry()[name] = {app, std::move(make)};
    return true;
}

}  // namespace dl::test

// widget_tests CLASS [Qt Test options...]
int main(int argc, char** argv) {
    const auto& tests = dl::test::registry();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "usage: %s CLASS [Qt Test options]; the classes:\n", argv[0]);
        for (const auto& [name, test] : tests) std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The class's name is not an option of Qt Test's: the rest are passed on.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    if (found->second.app == dl::test::TestApp::Core) {
        QCoreApplication app(n, args.data());
        const auto test = found->second.make();
        return QTest::qExec(test.get(), n, args.data());
    }
    QApplication app(n, args.data());
    // Fixes the logical DPI at 96 so font and pixel sizes in the widget tests do not depend on the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const auto test = found->second.make();
    return QTest::qExec(test.get(), n, args.data());
}
