// Messages in a run of two processes. Rank 0 starts the message runs as
// separate two-process runs of this program and checks their whole output
// and exit status:
//   - a type-3 line appears once, a type-0 line once per process;
//   - a type-2 error on rank 1 alone ends both processes with status 1 (rank 0
//     waits in a barrier rank 1 never reaches, so only the abort ends it);
//   - a type -3 error met by both processes prints once, echoes on both and
//     ends the run with status 1 without an abort.
// Child mode: printtext_np2 child <case> <folder>.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vesk_test::read_file;

// Each process that leaves the run in order (MPI finalised, not aborted)
// leaves a marker file behind.
int run_child(const std::string& which, const fs::path& folder) {
    const int status = vesk_run_guarded([&]() -> int {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        const int me = PKSMPI_ZOR::MYRANK;
        VESK_UTL::VESK_UTL_PRINTTEXT("progress once", 3);
        VESK_UTL::VESK_UTL_PRINTTEXT("line per rank", 0);
        VUV7MPIBARRIER();
        if (which == "type2") {
            if (me == 1) VESK_UTL::VESK_UTL_PRINTTEXT("rank one failed", 2);
            VUV7MPIBARRIER();
            VESK_UTL::VESK_UTL_PRINTTEXT("went on after the error", 0);
        } else {
            fio::OpenSpec spec;
            spec.status = fio::Status::Replace;
            spec.action = fio::Action::Write;
            const std::string log = (folder / ("echo" + std::to_string(me) + ".log")).string();
            if (fio::open(30, log, spec) != 0) return 3;
            VESK_UTL::VESK_UTL_PRINTTEXT("all ranks failed", -3, 30);
            VESK_UTL::VESK_UTL_PRINTTEXT("went on after the error", 0);
        }
        return 0;
    });
    std::ofstream(folder / ("ended" + std::to_string(PKSMPI_ZOR::MYRANK))) << status << "\n";
    return status;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts "timeout 60 mpiexec -n 2 <self> child <case> <folder>" as a fresh
// launch: the process-manager settings of this run are left out of its
// environment and its descriptors are not passed on.
ChildRun launch(const std::string& self, const std::string& which, const fs::path& folder) {
    std::vector<std::string> env_store;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.starts_with("PMI_") || v.starts_with("HYDI_") || v.starts_with("HYDRA_") ||
            v.starts_with("MPI_LOCAL") || v.starts_with("MPIR_"))
            continue;
        env_store.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env_store) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = {"timeout", "60",  VESK_MPIEXEC, "-n",  "2",
                                     self,      "child", which,   folder.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out = (folder / "stdout.txt").string();
    const std::string err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const char* fdvar : {"PMI_FD", "HYDI_CONTROL_FD"}) {
        if (const char* v = std::getenv(fdvar)) {
            const int fd = std::atoi(v);
            if (fd > 2) posix_spawn_file_actions_addclose(&fa, fd);
        }
    }
    ChildRun r;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "timeout", &fa, nullptr, argv.data(), envp.data()) == 0) {
        int ws = 0;
        if (waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

void check_runs(const std::string& self) {
    const vesk_test::ScratchDir scratch("vesk_printtext");
    const fs::path& base = scratch.dir();

    const fs::path f2 = base / "type2";
    fs::create_directories(f2);
    const ChildRun r2 = launch(self, "type2", f2);
    std::cout << "type 2 run: status " << r2.status << "\n" << r2.out;
    MPI_CHECK(r2.status == 1);
    MPI_CHECK(count(r2.out, "progress once") == 1);
    MPI_CHECK(count(r2.out, "line per rank") == 2);
    MPI_CHECK(count(r2.out, "Error occured!\nrank one failed\n") == 1);
    MPI_CHECK(count(r2.out, "went on after the error") == 0);
    MPI_CHECK(!fs::exists(f2 / "ended0") && !fs::exists(f2 / "ended1"));

    const fs::path f3 = base / "type-3";
    fs::create_directories(f3);
    const ChildRun r3 = launch(self, "type-3", f3);
    std::cout << "type -3 run: status " << r3.status << "\n" << r3.out << r3.err;
    MPI_CHECK(r3.status == 1);
    MPI_CHECK(count(r3.out, "progress once") == 1);
    MPI_CHECK(count(r3.out, "Error occured!\nall ranks failed\n") == 1);
    MPI_CHECK(count(r3.out, "went on after the error") == 0);
    MPI_CHECK(read_file(f3 / "echo0.log") == "all ranks failed\n");
    MPI_CHECK(read_file(f3 / "echo1.log") == "all ranks failed\n");
    // Both processes stopped together: MPI was finalised, not aborted.
    MPI_CHECK(read_file(f3 / "ended0") == "1\n");
    MPI_CHECK(read_file(f3 / "ended1") == "1\n");
    MPI_CHECK(count(r3.out + r3.err, "MPI_Abort") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], "child") == 0) return run_child(argv[2], argv[3]);

    const std::string self = fs::absolute(argv[0]).string();
    return vesk_run_guarded([&]() -> int {
        if (vesk_test::start_parallel() == 0) check_runs(self);
        VUV7MPIBARRIER();
        return vesk_test::mpi_result();
    });
}
