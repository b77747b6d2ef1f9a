// The application object: starts the toolkit, runs the main window modally and ends with it.
#pragma once

#include "ui/CPlatform.h"

namespace varnexa::ui {

class CMainApp
{
public:
    // Sets the application's name and icon on a QApplication that already exists.
    static void f_init_application();

    // Runs the main window until it closes; returns the process's exit code.
    int f_run();

private:
    CPlatform platform;
};

} // namespace varnexa::ui
