#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>

namespace zirpax::batch {

// The Qt application a plot's fonts need, started once, only for a plot. The tool
// never opens a window, so it asks for the offscreen platform unless the user chose one.
class TQtApplication
{
public:
    TQtApplication();

private:
    // Qt keeps the arguments for the application's lifetime.
    std::vector<std::string> Arguments;
    std::vector<char*> Argv;
    int Argc = 0;
    std::optional<QGuiApplication> Application;
};

} // namespace zirpax::batch
