// Dialog, control, command, notification and timer ids of the Random Statistics dialog and its
// chart windows: tests find each control by an objectName equal to its id name. The progress bar
// shares IDC_PROGRESS (1014) with the main window's, as both templates number it.
#pragma once

#include "ui/ResourceIds.h"

namespace varnexa::ui {

inline constexpr int IDD_RANDOM_STATS = 134;

inline constexpr int IDC_STATS_MODE = 1000;
inline constexpr int IDC_STATS_CONFIDENCE = 1001;
inline constexpr int IDC_SELECTIONS = 1029;
inline constexpr int IDC_LAST_ROUNDS = 1030;
inline constexpr int IDC_E_DELTA = 1031;
inline constexpr int IDC_RHO = 1032;
inline constexpr int IDC_RESOLUTION = 1033;
inline constexpr int IDC_AVERAGE_E = 1034;
inline constexpr int IDC_AVERAGE_EV = 1035;
inline constexpr int IDC_HISTOGRAM_E = 1036;
inline constexpr int IDC_HISTOGRAM_EV = 1037;
inline constexpr int IDC_STATUS = 1038;
inline constexpr int IDC_LAMBDA = 1039;
inline constexpr int IDC_CALC_EV = 1040;
inline constexpr int IDC_ELAPSED = 1041;
inline constexpr int IDC_ALPHA = 1042;
inline constexpr int IDC_SEED = 1043;      // empty: a seed from the clock
inline constexpr int IDC_SEED_USED = 1044; // the seed of the run shown, to repeat it
inline constexpr int IDC_PASS_SHARE = 1045;

// The histogram boxes' context menu entry "Show Chart..." and the chart windows: one per
// histogram, each with its chart view and its "Save Chart..." button.
inline constexpr int IDM_SHOW_CHART = 32781;
inline constexpr int IDW_CHART_E = 32782;
inline constexpr int IDW_CHART_EV = 32783;
inline constexpr int IDC_CHART_VIEW = 32784;
inline constexpr int IDC_SAVE_CHART = 32785;

// Posted by the run to its dialog: the end of the run, and each round's texts in the report.
inline constexpr int WM_RANDSTATS_DONE = 21003;
inline constexpr int WM_RANDSTATS_UPDATE = 21004;
// Steps the dialog's progress bar while a run goes on.
inline constexpr int IDT_RANDSTATS_PROGRESS = 21005;

} // namespace varnexa::ui
