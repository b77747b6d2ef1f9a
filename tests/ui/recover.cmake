# The Recover dialog and its plot, driven through their widgets under the offscreen platform.
add_executable(TestRecoverDlg ui/TestRecoverDlg.cpp)
target_link_libraries(TestRecoverDlg PRIVATE varnexa_ui Qt6::Test)
varnexa_use_warnings(TestRecoverDlg)
add_test(NAME TestRecoverDlg COMMAND TestRecoverDlg)
set_tests_properties(TestRecoverDlg PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 300)
