#include "core/ProgramPlace.h"

#include <system_error>
#include <unistd.h>

namespace varnexa {

std::filesystem::path f_self_path()
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

std::string f_built_companion(const std::filesystem::path& self, const std::string& sBuildDir,
                              const std::string& sBuilt)
{
    if (self.empty() || sBuildDir.empty() || sBuilt.empty()) {
        return {};
    }
    const std::filesystem::path dir = std::filesystem::path(sBuildDir).lexically_normal();
    const std::filesystem::path rel = self.lexically_normal().lexically_relative(dir);
    if (rel.empty() || *rel.begin() == "..") {
        return {};
    }
    return ::access(sBuilt.c_str(), F_OK) == 0 ? sBuilt : std::string();
}

} // namespace varnexa
