# CPack: a Debian package of the installed programs (cpack -G DEB in a build folder) and a source
# tarball (the package_source target), both named and versioned from project().
include(GNUInstallDirs)
set(VARNEXA_CONTACT "The Varnexa developers <varnexa@users.noreply.github.com>")
# The Debian revision: the package of an upstream release, not a native Debian package.
set(VARNEXA_DEBIAN_RELEASE 1)

# Debian wants the copyright file in its machine-readable form, the licence text indented, and the
# manual page and the changelog compressed without a time stamp, so that builds are repeatable.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _license "${_license}")
string(REGEX REPLACE "\n\n" "\n.\n" _license "${_license}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" _license "${_license}")
set(VARNEXA_LICENSE_TEXT " ${_license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
# The release date in the changelog's RFC 2822 form; its weekday by Zeller's congruence.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _date "${VARNEXA_RELEASE_DATE}")
math(EXPR _y "${CMAKE_MATCH_1}")
math(EXPR _m "${CMAKE_MATCH_2}")
math(EXPR _d "${CMAKE_MATCH_3}")
set(_zy ${_y})
set(_zm ${_m})
if(_m LESS 3)
    math(EXPR _zy "${_y} - 1")
    math(EXPR _zm "${_m} + 12")
endif()
math(EXPR _weekday "(${_d} + 13 * (${_zm} + 1) / 5 + ${_zy} % 100 + (${_zy} % 100) / 4 + (${_zy} / 100) / 4 + 5 * (${_zy} / 100)) % 7")
set(_days Sat Sun Mon Tue Wed Thu Fri)
list(GET _days ${_weekday} _day_name)
math(EXPR _month_index "${_m} - 1")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _months ${_month_index} _month_name)
set(VARNEXA_RELEASE_RFC2822 "${_day_name}, ${CMAKE_MATCH_3} ${_month_name} ${_y} 00:00:00 +0000")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${PROJECT_BINARY_DIR}/package/changelog.Debian @ONLY)
find_program(VARNEXA_GZIP gzip REQUIRED)
set(_packed ${PROJECT_BINARY_DIR}/package/varnexa-cli.1.gz ${PROJECT_BINARY_DIR}/package/varnexa.1.gz ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz
            ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${_packed}
                   COMMAND ${VARNEXA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/res/varnexa-cli.1 > package/varnexa-cli.1.gz
                   COMMAND ${VARNEXA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/res/varnexa.1 > package/varnexa.1.gz
                   COMMAND ${VARNEXA_GZIP} -9n -c package/changelog.Debian > package/changelog.Debian.gz
                   COMMAND ${VARNEXA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > package/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/res/varnexa-cli.1 ${PROJECT_SOURCE_DIR}/res/varnexa.1
                           ${PROJECT_BINARY_DIR}/package/changelog.Debian
                           ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(varnexa_package_files ALL DEPENDS ${_packed})
install(FILES ${PROJECT_BINARY_DIR}/package/varnexa-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(VARNEXA_GUI)
    install(FILES ${PROJECT_BINARY_DIR}/package/varnexa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_BINARY_DIR}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz
              ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnexa)
# The documentation site, when it has been built (mkdocs build writes it into build/site of the
# sources; scripts/docs-check.sh does so): Help > Documentation opens its start page from there.
set(VARNEXA_DOCS_SITE ${PROJECT_SOURCE_DIR}/build/site
    CACHE PATH "The built documentation site, installed under share/doc/varnexa/html when it exists")
# The sitemap is for search engines, and its gzip carries a time stamp a package must not.
install(DIRECTORY ${VARNEXA_DOCS_SITE}/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnexa/html OPTIONAL
        PATTERN "sitemap.xml*" EXCLUDE)

set(CPACK_PACKAGE_NAME varnexa)
set(CPACK_PACKAGE_VENDOR "The Varnexa developers")
set(CPACK_PACKAGE_CONTACT "${VARNEXA_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "revealed-preference tests of budget-experiment choices")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARNEXA_DEBIAN_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION
    "Varnexa tests the choices of budget experiments and consumer panels, over two
goods or any number of goods, against the revealed-preference axioms WARP,
SARP and GARP, and reports per subject the violations, Afriat's critical cost
efficiency index, the E+V index, the Houtman-Maks index, the money pump index
and the power of the test against random choosers.

This package holds the desktop program varnexa and the command-line tool
varnexa-cli, with the sandboxed reader of spreadsheet workbooks they share.")

set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME varnexa-${PROJECT_VERSION})
# Left out of the source tarball: git's files and what builds leave in the tree. The patterns
# match absolute paths, so each starts at the source folder: a build folder of any name above
# it must not empty the tarball.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" _src "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${_src}/\\.git($|/)" "^${_src}/build[^/]*/" "^${_src}/\\.cache/"
                              "^${_src}/python/build/" "^${_src}/python/[^/]*\\.egg-info/"
                              "^${_src}/r/src/engine/" "^${_src}/r/src/.*\\.(o|so)$" "/__pycache__/")
include(CPack)
