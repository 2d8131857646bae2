// A local HTTP server for download tests, started from tests/clouds/http_fixture.py.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace orbivane::testing {

// The fixture server runs while this object lives.
class Server {
public:
    // Serves the fixture routes, and /files/NAME from `folder` when one is given.
    explicit Server(const std::string& folder = "") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl("/usr/bin/python3", "python3", ORBIVANE_SOURCE "/tests/clouds/http_fixture.py", folder.c_str(),
                  nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        std::FILE* f = fdopen(out[0], "r");
        if (f != nullptr && std::fscanf(f, "%d", &port_) != 1) port_ = 0;
        if (f != nullptr) std::fclose(f);
    }
    ~Server() {
        if (stdin_ >= 0) close(stdin_);  // the server ends when its input closes
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace orbivane::testing
