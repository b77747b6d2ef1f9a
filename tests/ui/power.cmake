# The Power dialog, opened from the results list's menu under the offscreen platform.
varnexa_qtest(TestPowerDlg ui/TestPowerDlg.cpp THREADED TIMEOUT 300 DEFINES VARNEXA_DATA_DIR="${VARNEXA_DATA_DIR}")
# The command-line tool runs in-process beside the view: the same choices give the same table.
target_link_libraries(TestPowerDlg PRIVATE varnexa_cli)
target_include_directories(TestPowerDlg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
