# The Random Statistics dialog and its histogram charts.
find_package(Qt6 REQUIRED COMPONENTS Charts Svg)
target_sources(varnexa_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/CRandomStatsDlg.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/CHistogramChartWnd.cpp)
target_link_libraries(varnexa_ui PUBLIC varnexa_randomstats Qt6::Charts Qt6::Svg)
