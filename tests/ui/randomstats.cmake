add_executable(TestRandomStatsDlg ui/TestRandomStatsDlg.cpp)
# The command-line tool runs in-process beside the dialog: a seed gives both the same run.
target_link_libraries(TestRandomStatsDlg PRIVATE varnexa_ui varnexa_cli Qt6::Test)
target_include_directories(TestRandomStatsDlg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
varnexa_use_warnings(TestRandomStatsDlg)
add_test(NAME TestRandomStatsDlg COMMAND TestRandomStatsDlg)
set_tests_properties(TestRandomStatsDlg PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 600 LABELS threaded)
