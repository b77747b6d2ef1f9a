# cmake --build BUILD --target format: clang-format -i, with the root's .clang-format, over the
# repository's own C++ sources and tests. Rcpp's generated RcppExports.cpp is left as Rcpp writes
# it. Without clang-format the target is not made.
find_program(VARNEXA_CLANG_FORMAT NAMES clang-format clang-format-16 clang-format-15 clang-format-14)
if(NOT VARNEXA_CLANG_FORMAT)
    return()
endif()
set(_format_folders analyzer bench cli core fuzz load power python r/src randomstats recover run tests ui workbook)
set(_format_globs)
foreach(_folder IN LISTS _format_folders)
    list(APPEND _format_globs ${PROJECT_SOURCE_DIR}/${_folder}/*.cpp ${PROJECT_SOURCE_DIR}/${_folder}/*.h)
endforeach()
file(GLOB_RECURSE _format_files CONFIGURE_DEPENDS ${_format_globs})
list(FILTER _format_files EXCLUDE REGEX "/r/src/RcppExports\\.cpp$")
add_custom_target(format
                  COMMAND ${VARNEXA_CLANG_FORMAT} -i --style=file ${_format_files}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  COMMENT "clang-format -i over the sources"
                  VERBATIM)
