# The Power dialog, opened from the results list's menu under the offscreen platform.
add_executable(TestPowerDlg ui/TestPowerDlg.cpp)
target_link_libraries(TestPowerDlg PRIVATE varnexa_ui Qt6::Test)
target_include_directories(TestPowerDlg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(TestPowerDlg PRIVATE VARNEXA_DATA_DIR="${VARNEXA_DATA_DIR}")
varnexa_use_warnings(TestPowerDlg)
add_test(NAME TestPowerDlg COMMAND TestPowerDlg)
set_tests_properties(TestPowerDlg PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 300 LABELS threaded)
