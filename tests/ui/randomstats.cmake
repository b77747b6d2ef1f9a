add_executable(TestRandomStatsDlg ui/TestRandomStatsDlg.cpp)
target_link_libraries(TestRandomStatsDlg PRIVATE varnexa_ui Qt6::Test)
varnexa_use_warnings(TestRandomStatsDlg)
add_test(NAME TestRandomStatsDlg COMMAND TestRandomStatsDlg)
set_tests_properties(TestRandomStatsDlg PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 600 LABELS threaded)
