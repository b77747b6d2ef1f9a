# The JSON of `varnexa-cli recover`, apart from the command's argument parsing. Included from
# cli/CMakeLists.txt (and by the tests when the tool is not built); safe to include twice.
if(NOT TARGET varnexa_recover_cli)
    find_package(nlohmann_json REQUIRED)
    add_library(varnexa_recover_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/RecoverCommand.cpp)
    target_link_libraries(varnexa_recover_cli PUBLIC varnexa_recover PRIVATE nlohmann_json::nlohmann_json)
    varnexa_use_warnings(varnexa_recover_cli)
endif()
