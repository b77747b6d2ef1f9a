#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    int iCode = varnexa::f_run_cli(args, {std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
    // Output that reached the stream but not the file (a full disk, a closed pipe) is not a success.
    errno = 0;
    std::cout.flush();
    const bool bWritten = static_cast<bool>(std::cout);
    const int iErrno = errno;
    const bool bClosed = std::fflush(stdout) == 0 && std::fclose(stdout) == 0;
    // A failure the tool has reported already keeps its own message and status.
    if ((!bWritten || !bClosed) && iCode == varnexa::CLI_OK) {
        const int e = bWritten ? errno : iErrno;
        std::cerr << "varnexa-cli: cannot write standard output: " << std::strerror(e ? e : EIO) << "\n";
        iCode = varnexa::CLI_OUTPUT_ERROR;
    }
    return iCode;
}
