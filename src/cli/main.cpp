// corvina-cli: the core without a window. The command line is read from
// one table (commandtable.cpp); RunCli runs the command it names.

#include "climain.h"

int main(int argc, char** argv)
{
    return corvina::cli::RunCli(argc, argv, corvina::cli::CliRunOptions{});
}
