// Control, dialog, message and timer ids of the desktop program: tests find each control by an
// objectName equal to its id name.
#pragma once

#include <QString>

// The object name of a control: its id's name, checked at compile time to be a declared id, so
// the window and its tests cannot spell it two ways.
#define VARNEXA_OBJECT_NAME(id) (static_cast<void>(::varnexa::ui::id), QStringLiteral(#id))

namespace varnexa::ui {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_DETAILS = 129;
inline constexpr int IDM_ABOUTBOX = 16;

inline constexpr int IDC_ANALYZE = 1001;
inline constexpr int IDC_DATA_LIST = 1004;
inline constexpr int IDC_PASTE = 1005;
inline constexpr int IDC_WARP = 1007;
inline constexpr int IDC_SARP = 1008;
inline constexpr int IDC_GARP = 1009;
inline constexpr int IDC_IMPORT_EXCEL = 1010;
inline constexpr int IDC_CONFIDENCE = 1011;
inline constexpr int IDC_SAVE_RESULTS = 1012;
inline constexpr int IDC_PROGRESS = 1014;
inline constexpr int IDC_ANALYZED = 1015;
inline constexpr int IDC_NOW_ANALYZING = 1016;
inline constexpr int IDC_ALL_V = 1017;
inline constexpr int IDC_RECOVER = 1018;
inline constexpr int IDC_RESULTS_LIST = 1020;
inline constexpr int IDC_RANDOM_STATS = 1028;
inline constexpr int IDC_MEASURES = 1021; // the extra measures of a run, beside "All V combinations"
inline constexpr int IDC_LOADED = 1022;   // what the data list holds and where it came from
inline constexpr int IDC_RELATION = 1029;
inline constexpr int IDC_DETAILS_TEXT = 1000;
inline constexpr int IDC_VERSION = 1002;
inline constexpr int IDC_LICENSE = 1003;
inline constexpr int IDC_CITATION = 1006;

inline constexpr int IDT_ANALYZE_PROGRESS = 21000;
inline constexpr int WM_ANALYZE_DONE = 21001;

} // namespace varnexa::ui
