// Opening the maker's web page in the user's browser: xdg-open.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "frame/host_services.h"
#include "settings/maker.h"

extern char** environ;

namespace orbivane {

bool OpenMakerWebPage() {
    // The address goes to xdg-open as one argument; no shell sees it.
    char program[] = "xdg-open";
    char address[256];
    std::strncpy(address, kMakerWebAddress, sizeof address - 1);
    address[sizeof address - 1] = '\0';
    char* argv[] = {program, address, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orbivane
