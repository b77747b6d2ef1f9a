// Where a program finds the files that come with it: the reader process and the workbook writer.
#pragma once

#include <filesystem>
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

} // namespace varnexa
