#include "core/ProgramPlace.h"

#include <mutex>
#include <system_error>
#include <unistd.h>

namespace varnexa {

namespace {

std::mutex mutexFolder;
std::filesystem::path& f_companion_folder()
{
    static std::filesystem::path folder;
    return folder;
}

} // namespace

void f_set_companion_folder(const std::filesystem::path& folder)
{
    const std::lock_guard lock(mutexFolder);
    f_companion_folder() = folder;
}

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
    // Both with their links resolved: a build folder reached through a symbolic link is still the
    // folder the program runs from.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::weakly_canonical(sBuildDir, ec);
    if (ec) {
        dir = std::filesystem::path(sBuildDir).lexically_normal();
    }
    std::filesystem::path real = std::filesystem::weakly_canonical(self, ec);
    if (ec) {
        real = self.lexically_normal();
    }
    const std::filesystem::path rel = real.lexically_relative(dir);
    if (rel.empty() || *rel.begin() == "..") {
        return {};
    }
    return ::access(sBuilt.c_str(), F_OK) == 0 ? sBuilt : std::string();
}

std::string f_find_companion(const std::string& sName, std::initializer_list<const char*> vFolders,
                             const std::string& sBuildDir, const std::string& sBuilt, int iAccess)
{
    std::filesystem::path folder;
    {
        const std::lock_guard lock(mutexFolder);
        folder = f_companion_folder();
    }
    if (!folder.empty()) {
        // The embedding package's own folder only: the host program's folder and the build
        // tree are not ours to run things from.
        const std::filesystem::path place = (folder / sName).lexically_normal();
        return ::access(place.c_str(), iAccess) == 0 ? place.string() : std::string();
    }
    const std::filesystem::path self = f_self_path();
    if (!self.empty()) {
        for (const char* pFolder : vFolders) {
            const std::filesystem::path place = (self.parent_path() / pFolder / sName).lexically_normal();
            if (::access(place.c_str(), iAccess) == 0) {
                return place.string();
            }
        }
    }
    const std::string sBuiltHere = f_built_companion(self, sBuildDir, sBuilt);
    return !sBuiltHere.empty() && ::access(sBuiltHere.c_str(), iAccess) == 0 ? sBuiltHere : std::string();
}

std::string f_docs_index_place(const std::filesystem::path& self)
{
    if (self.empty()) {
        return {};
    }
    return (self.parent_path() / "../share/doc/varnexa/html/index.html").lexically_normal().string();
}

std::string f_installed_docs_index(const std::filesystem::path& self)
{
    std::string sIndex = f_docs_index_place(self);
    std::error_code ec;
    return !sIndex.empty() && std::filesystem::is_regular_file(sIndex, ec) ? sIndex : std::string();
}

} // namespace varnexa
