// Where a program finds the files that come with it: the reader process, the workbook writer and
// the documentation site.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace varnexa {

// The running program's own path; empty when it cannot be told.
std::filesystem::path f_self_path();

// sBuilt, the absolute path at which the build made a companion file, when it may be used: only
// by a program that itself runs from that build tree (sBuildDir), and only when it exists.
// An installed program finds its companions beside itself; it must never run or load whatever
// may since have appeared at a build path, which can lie in a folder others may write.
std::string f_built_companion(const std::filesystem::path& self, const std::string& sBuildDir,
                              const std::string& sBuilt);

// The folder of a library's companions when the library is loaded into a program that is not
// ours (an R or Python session): the folder the library's own package installed them in. Set
// once when the library is loaded, before any companion is looked for; empty (the default) when
// the companions stand beside the running program.
void f_set_companion_folder(const std::filesystem::path& folder);

// The companion file sName that the running program may use (iAccess for ::access: X_OK for a
// program, R_OK for a module): in the folder set by f_set_companion_folder when one is set, else
// the first of vFolders, relative to the program's own folder ("." beside it), that holds it,
// else the build's copy by f_built_companion; empty when none.
std::string f_find_companion(const std::string& sName, std::initializer_list<const char*> vFolders,
                             const std::string& sBuildDir, const std::string& sBuilt, int iAccess);

// The documentation site's start page as installed with the program beside self (bin/ next to
// share/doc/varnexa/html/): where it is looked for, whether or not it is there; empty when self
// is empty.
std::string f_docs_index_place(const std::filesystem::path& self);

// f_docs_index_place when that file is there; empty when the site is not installed.
std::string f_installed_docs_index(const std::filesystem::path& self);

} // namespace varnexa
