// The window tests run inside the form library's application object, as the program
// does, on Qt's offscreen platform unless another one is asked for.
#include "forms/Application.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace {
zirpax::forms::TApplication* Running = nullptr;
}

zirpax::forms::TApplication& TestApplication()
{
    return *Running;
}

int main(int argc, char** argv)
{
    // Test discovery runs the executable without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    zirpax::forms::TApplication application(argc, argv);
    Running = &application;
    return RUN_ALL_TESTS();
}
