#include "core/SaveFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace varnexa {

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fdFolder(std::exchange(other.fdFolder, -1))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fdFolder >= 0) {
            ::close(fdFolder);
        }
        fdFolder = std::exchange(other.fdFolder, -1);
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (fdFolder >= 0) {
        ::close(fdFolder);
    }
}

namespace {

std::string f_cannot_create(const std::string& sShownPath, int iErrno)
{
    return "cannot create " + sShownPath + ": " + std::generic_category().message(iErrno);
}

} // namespace

FolderOutcome f_open_chosen_folder(const std::string& sPath)
{
    std::error_code ec;
    std::filesystem::create_directories(sPath, ec);
    if (ec) {
        return {FolderHandle(), "cannot create " + sPath + ": " + ec.message()};
    }
    FolderHandle folder(::open(sPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return {FolderHandle(), f_cannot_create(sPath, errno)};
    }
    return {std::move(folder), {}};
}

FolderOutcome f_open_own_folder(int fdParent, const std::string& sName, const std::string& sShownPath)
{
    if (::mkdirat(fdParent, sName.c_str(), 0777) != 0 && errno != EEXIST) {
        return {FolderHandle(), f_cannot_create(sShownPath, errno)};
    }
    // O_PATH with O_NOFOLLOW would open a link itself; O_RDONLY makes the open fail on it.
    FolderHandle folder(::openat(fdParent, sName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder) {
        return {std::move(folder), {}};
    }
    const int iErrno = errno;
    struct stat st
    {
    };
    if (::fstatat(fdParent, sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return {FolderHandle(), sShownPath + " is a symbolic link and was not followed; nothing was written into it"};
    }
    return {FolderHandle(), f_cannot_create(sShownPath, iErrno)};
}

} // namespace varnexa
