/*
 * Parses the words after the program name, exits with EXIT_USAGE on a bad command line before the
 * stop handlers are installed, and otherwise returns RunCli's status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    CliOptions options;
    if (const std::string why = ParseCliArgs(words, options); !why.empty()) {
        std::cerr << "velancam-cli: " << why << "\nTry 'velancam-cli --help'.\n";
        return EXIT_USAGE;
    }
    InstallCliStopHandlers();
    return RunCli(options, std::cout, std::cerr);
}
