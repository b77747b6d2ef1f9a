# The version and release date of CMake's project() are the ones every other file names: the R
# package, the citation file, the AppStream metainfo and the changelog's newest release.
# cmake -DVERSION=x.y.z -DDATE=YYYY-MM-DD -DROOT=source-dir -P VersionsAgree.cmake
set(_failed FALSE)
function(varnexa_expect file regex what)
    file(READ "${ROOT}/${file}" _text)
    if(NOT _text MATCHES "${regex}")
        message(SEND_ERROR "${file}: ${what} does not say ${VERSION} of ${DATE}")
    endif()
endfunction()

string(REPLACE "." "\\." _v "${VERSION}")
varnexa_expect(r/DESCRIPTION "\nVersion: ${_v}\n" "Version")
varnexa_expect(r/DESCRIPTION "\nDate: ${DATE}\n" "Date")
varnexa_expect(CITATION.cff "\nversion: ${_v}\n" "version")
varnexa_expect(CITATION.cff "\ndate-released: ${DATE}\n" "date-released")
varnexa_expect(res/io.github.varnexa.Varnexa.metainfo.xml "<releases>[ \n]*<release version=\"${_v}\" date=\"${DATE}\""
               "the newest release")
# Keep a Changelog: an Unreleased heading on top, then the newest release.
varnexa_expect(CHANGELOG.md "^# Changelog\n[^#]*## \\[Unreleased\\]\n[^#]*(### [^\n]*\n[^#]*)*## \\[${_v}\\] - ${DATE}\n"
               "the newest release")
