// The safe file writer: a save that never destroys the file it replaces, and its messages.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace varnexa {

// The file operations the writer needs, POSIX-style (-1 and errno on failure), so tests can
// inject failures. Every name is taken relative to the open folder fdFolder, as the system
// resolves it, so what is checked is what is written.
class FileOps
{
public:
    virtual ~FileOps() = default;
    virtual int f_open_new(int fdFolder, const std::string& sName); // creates, fails when it exists
    // For writing into a device or a FIFO, never creates; the name is followed as the system does.
    virtual int f_open_existing(int fdFolder, const std::string& sName);
    virtual ssize_t f_write(int fd, const char* p, size_t n);
    virtual int f_close(int fd);
    virtual int f_rename(int fdFolder, const std::string& sFrom, const std::string& sTo);
    virtual int f_unlink(int fdFolder, const std::string& sName);
    // A file without a name in fdFolder (O_TMPFILE), and giving it the name sName, which must
    // not exist; -1 and errno where the file system or the system cannot.
    virtual int f_open_unnamed(int fdFolder);
    virtual int f_link_unnamed(int fd, int fdFolder, const std::string& sName);
};

struct SaveOutcome
{
    bool bOk = false;
    std::string sMessage; // for the message box when !bOk
};

// How a save treats what it finds at the name.
struct SaveRules
{
    // false: a symbolic link at the name is left alone and the save fails naming it, for a folder
    // others may write to (a shared temporary folder), where a planted link would send the text
    // anywhere the user may write.
    bool bFollowLinks = true;
    // A regular file that already holds exactly the text is left as it is: a run repeated into
    // the same folder then frees and writes no blocks.
    bool bKeepSame = false;
};

// Writes sText to a new file beside sPath and renames it over sPath, so that a failed save never
// destroys an existing file; the replacement keeps the old file's permissions. A file that does
// not exist yet is written without a name and named when whole, so a crash never leaves a part of
// it. A symbolic link is followed and its target replaced (the temporary file beside the target).
// Folders, ".." and links are resolved as the system resolves them (a link's target relative to
// the link's real folder), so the file written is the one stat() names. What is not a regular
// file (a device, a FIFO, /dev/stdout) is written into directly, never replaced. When the folder
// refuses the temporary file the save fails and the old file stays whole: written in place, a
// failure halfway (a full disk) would leave part of the new text in it. Failure texts name the
// file's full path. SIGXFSZ is blocked on the calling thread while it saves, so a file size limit
// fails the save with a message instead of ending the process.
SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText, FileOps& ops,
                             const SaveRules& rules = {});
SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText, const SaveRules& rules = {});

// The same save of sName taken relative to the open folder fdFolder (AT_FDCWD: the current
// folder), for files that must land in a folder already opened without following links;
// sShownPath names the file in messages.
SaveOutcome f_save_text_file_at(int fdFolder, const std::string& sName, const std::string& sShownPath,
                                std::string_view sText, FileOps& ops, const SaveRules& rules = {});
SaveOutcome f_save_text_file_at(int fdFolder, const std::string& sName, const std::string& sShownPath,
                                std::string_view sText, const SaveRules& rules = {});

// Whether sPath is a regular file (links followed) holding exactly sText. Anything else, and any
// failure to read it, is false.
bool f_file_holds(const std::string& sPath, std::string_view sText);

// The message for an errno of a failed save of sFullPath.
std::string f_save_error_message(int iErrno, const std::string& sFullPath);

// The message for a symbolic link that a save under bFollowLinks false left alone.
std::string f_save_link_message(const std::string& sFullPath);

// The message for a save that could not make its temporary file in the folder sFolder.
std::string f_temporary_file_message(const std::string& sFolder, int iErrno);

} // namespace varnexa
