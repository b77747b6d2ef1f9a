// Dialog, control, bitmap, command and message ids of the Recover dialog and its plot: tests find
// each control by an objectName equal to its id name. The dialog's "Recover" button shares
// IDC_RECOVER (1018) with the main window's "Recover..." button, as both templates number it.
#pragma once

#include "ui/ResourceIds.h"

namespace varnexa::ui {

inline constexpr int IDD_RECOVER = 130;
inline constexpr int IDB_PATTERN_PREFERRED = 133; // 9 x 9 diagonal lines
inline constexpr int IDB_PATTERN_WORSE = 134;     // 8 x 8 checkerboard

inline constexpr int IDC_PASS = 1001;
inline constexpr int IDC_SHOW_SELECTIONS = 1017;
inline constexpr int IDC_PLOT = 1019;
inline constexpr int IDC_HOLD = 1020;
inline constexpr int IDC_RW_BORDERS = 1021;
inline constexpr int IDC_RP_FRONTIER = 1022;
inline constexpr int IDC_CLEAR = 1023;
inline constexpr int IDC_SETS_LIST = 1024;
inline constexpr int IDC_MAX_HOLD = 1025;
inline constexpr int IDC_MAX_PASS = 1026;
inline constexpr int IDC_ADD_SET = 1027;
inline constexpr int IDC_DELETE_SET = 1028;
inline constexpr int IDC_DELETE_ALL_SETS = 1029;
inline constexpr int IDC_INDIFFERENCE_CURVE = 1041;

// The plot's context menu entry "Save Plot...".
inline constexpr int IDM_SAVE_PLOT = 32771;

// Posted by the plot to its dialog after every click or Enter that tried a test bundle: a posted
// event of this type, handled after the current event, when the model holds the new test point.
inline constexpr int WM_RECOVER_PICKED = 21002;

} // namespace varnexa::ui
