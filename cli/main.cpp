#include "cli/Cli.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    return varnexa::f_run_cli(args, {std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}
