# The Recover dialog and its plot, driven through their widgets under the offscreen platform.
varnexa_qtest(TestRecoverDlg ui/TestRecoverDlg.cpp TIMEOUT 300)
