varnexa_qtest(TestRandomStatsDlg ui/TestRandomStatsDlg.cpp THREADED TIMEOUT 600)
# The command-line tool runs in-process beside the dialog: a seed gives both the same run.
target_link_libraries(TestRandomStatsDlg PRIVATE varnexa_cli)
target_include_directories(TestRandomStatsDlg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
