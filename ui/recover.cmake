# The Recover dialog and its plot, over the window-free model in recover/.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_sources(varnexa_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/CRecoverPlotWnd.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/CRecoverPlotCurve.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/CRecoverDlg.cpp)
target_link_libraries(varnexa_ui PUBLIC varnexa_recover Qt6::Svg)
