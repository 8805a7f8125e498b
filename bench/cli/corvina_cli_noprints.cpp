// corvina-cli without the pictures' prints (and so without the look-up of
// copies): the download benchmark runs it beside corvina-cli to weigh what
// fingerprinting costs (scripts/bench-download.sh, "corvina-noprints").

#include "climain.h"

int main(int argc, char** argv)
{
    corvina::cli::CliRunOptions options;
    options.printPictures = false;
    return corvina::cli::RunCli(argc, argv, options);
}
