#include "ui/CMainApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    varnexa::ui::CMainApp::f_init_application();
    varnexa::ui::CMainApp app;
    return app.f_run();
}
