varnexa_qtest(TestRandomStatsDlg ui/TestRandomStatsDlg.cpp THREADED TIMEOUT 600)
