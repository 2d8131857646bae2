// orbivane: the command-line host of the Orbivane planet filter.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "version.h"

int main(int argc, char** argv) {
    CLI::App app{"orbivane: renders procedural planets through the Orbivane filter module"};
    app.set_version_flag("--version", std::string("orbivane ") + ORBIVANE_VERSION);
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);
    if (argc == 1) std::fputs(app.help().c_str(), stdout);
    return 0;
}
