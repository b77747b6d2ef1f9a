// The folders a save goes into: the one the user chose, and those the program makes inside it,
// opened so that every file is then made relative to the folder itself, never through its path.
#pragma once

#include <string>

namespace varnexa {

// An open folder, closed with its holder; -1 when none.
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd)
        : fdFolder(fd)
    {
    }
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    ~FolderHandle();

    int f_fd() const { return fdFolder; }
    explicit operator bool() const { return fdFolder >= 0; }

private:
    int fdFolder = -1;
};

// An opened folder, or why it could not be opened (a text without the program's name).
struct FolderOutcome
{
    FolderHandle folder;
    std::string sMessage;
};

// The folder sPath the user chose, made with its parents when missing. Links in it are followed:
// the user named it.
FolderOutcome f_open_chosen_folder(const std::string& sPath);

// The folder sName inside the open folder fdParent, made when missing and opened without
// following a link at the name: in a folder others may write to, a link planted there would send
// every file made inside it anywhere the user may write. A link (or anything else that is not a
// folder) at the name is refused, named by sShownPath.
FolderOutcome f_open_own_folder(int fdParent, const std::string& sName, const std::string& sShownPath);

} // namespace varnexa
