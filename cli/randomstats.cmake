# varnexa-cli random-stats, as a library the command-line tool links. Paths are relative to this
# file, so it can be included from any folder.
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
add_library(varnexa_randomstats_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/RandomStatsCommand.cpp)
target_link_libraries(varnexa_randomstats_cli PUBLIC varnexa_randomstats varnexa_core
                                              PRIVATE nlohmann_json::nlohmann_json CLI11::CLI11)
varnexa_use_warnings(varnexa_randomstats_cli)
