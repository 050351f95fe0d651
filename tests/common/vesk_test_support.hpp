#pragma once
// Helpers shared by the test programs and the programs run under mpiexec:
// scratch folders, whole files, captured standard output, stops caught with
// their status, a fake clock, saved-and-restored globals, runs of another
// program, and checks that keep every rank going. Nothing here depends on
// the test framework, so the mpiexec programs (which do not link it) can use
// all of it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"

namespace vesk_test {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- files

// The whole file, byte for byte; empty when it cannot be read.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a text file without their line ends.
inline std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Writes the bytes as they are (no line-end translation), replacing the file.
inline void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// ---------------------------------------------------------------- text

// s cut or blank-padded to len characters, as a fixed-length field holds it.
inline std::string padded(std::string s, std::size_t len) {
    s.resize(len, ' ');
    return s;
}

// ---------------------------------------------------------------- scratch folders

// A fresh, empty folder under the system temp folder, removed with all it
// holds when the object goes. Test fixtures derive from it (after
// ::testing::Test), so their files go before the next test starts; the folder
// name carries the process id and a random part, so parallel test runs never
// share one.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "vesk_test") {
        static std::atomic<unsigned> counter{0};
        std::random_device rd;
        dir_ = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(++counter) + "_" + std::to_string(rd()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ScratchDir() {
        close_units_left_open();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& dir() const { return dir_; }
    // The path of a file in the folder, as the code under test takes names.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes a file in the folder; returns its path.
    std::string put(const std::string& name, const std::string& bytes) const {
        write_file(dir_ / name, bytes);
        return path(name);
    }
    std::string get(const std::string& name) const { return read_file(dir_ / name); }

private:
    // A test that stops the program half-way leaves the units of the
    // interrupted reader open (a real run ends there and closes them all).
    // Left open they would hold their numbers into the next test of the same
    // process, which then cannot open its own files on them.
    void close_units_left_open() const {
        std::error_code dir_ec;
        const std::string inside = (fs::absolute(dir_, dir_ec).lexically_normal() / "").string();
        for (int u = 1; u < 10000; ++u) {
            const fio::Unit* unit = fio::find_unit(u);
            if (unit == nullptr) continue;
            std::error_code ec;
            const std::string name = fs::absolute(unit->name(), ec).lexically_normal().string();
            if (!ec && name.rfind(inside, 0) == 0) fio::close(u);
        }
    }

    fs::path dir_;
};

// Makes a folder the current one for the life of the object.
class CurrentDir {
public:
    explicit CurrentDir(const fs::path& to) : previous_(fs::current_path()) { fs::current_path(to); }
    ~CurrentDir() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    fs::path previous_;
};

// ---------------------------------------------------------------- globals

// Sets a variable for the life of the object and puts its old value back
// afterwards (module data that a test changes). Without a value the variable
// keeps its value for now and only gets it back at the end.
template <class T>
class Override {
public:
    explicit Override(T& var) : var_(var), saved_(var) {}
    Override(T& var, T value) : var_(var), saved_(std::move(var)) { var_ = std::move(value); }
    ~Override() { var_ = std::move(saved_); }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    T& var_;
    T saved_;
};

// Makes this process answer as rank `rank` of a parallel run of nproc
// processes for the life of the object: per-process file names and master
// tests follow it, while no MPI call is involved.
class FakeRank {
public:
    FakeRank(int rank, int nproc)
        : par_(PKSMPI_ZOR::MPIPAR, 2), nr_(PKSMPI_ZOR::NRPROC, nproc), me_(PKSMPI_ZOR::MYRANK, rank) {}

private:
    Override<int> par_;
    Override<int> nr_;
    Override<int> me_;
};

// ---------------------------------------------------------------- standard output

// Everything written to standard output (C and C++ streams alike) while the
// object lives, or until take().
class StdoutCapture {
public:
    StdoutCapture() {
        std::cout.flush();
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = ::dup(STDOUT_FILENO);
        if (file_ != nullptr && saved_ >= 0) ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() { take(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns what was written.
    std::string take() {
        if (saved_ >= 0) {
            std::cout.flush();
            std::fflush(stdout);
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        if (file_ != nullptr) {
            std::rewind(file_);
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text_.append(buf, n);
            std::fclose(file_);
            file_ = nullptr;
        }
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// ---------------------------------------------------------------- standard input

// Puts another descriptor on standard input for the life of the object; by
// default /dev/null, so that a console wait on the way can never block.
class StdinSwap {
public:
    StdinSwap() : StdinSwap(::open("/dev/null", O_RDONLY), true) {}
    explicit StdinSwap(int fd) : StdinSwap(fd, false) {}
    ~StdinSwap() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        std::cin.clear();
    }
    StdinSwap(const StdinSwap&) = delete;
    StdinSwap& operator=(const StdinSwap&) = delete;

private:
    StdinSwap(int fd, bool own) : saved_(::dup(STDIN_FILENO)) {
        ::dup2(fd, STDIN_FILENO);
        if (own) ::close(fd);
    }
    int saved_;
};

// ---------------------------------------------------------------- stops

// How a call ended: by a stop (with its status, message and kind) or not,
// and what it printed when standard output was captured.
struct StopOutcome {
    bool stopped = false;
    int status = -1;  // -1 when the call did not stop
    std::string message;
    bool collective = false;
    std::string file;  // the input the stop is about, where known
    long long record = 0;
    std::string out;
};

// Runs fn and catches a stop. Other exceptions pass on.
template <class F>
StopOutcome catch_stop(F&& fn) {
    StopOutcome r;
    try {
        std::forward<F>(fn)();
    } catch (const vesk::VeskStop& s) {
        r.stopped = true;
        r.status = s.status();
        r.message = s.message();
        r.collective = s.collective();
        r.file = s.file();
        r.record = s.record();
    }
    return r;
}

// The same with standard output captured into out.
template <class F>
StopOutcome run_captured(F&& fn) {
    StdoutCapture cap;
    StopOutcome r = catch_stop(std::forward<F>(fn));
    r.out = cap.take();
    return r;
}

// ---------------------------------------------------------------- clock

// A clock whose sleeps only advance its time and are recorded; on_sleep may
// act on a sleep (e.g. create the file being waited for).
class FakeClock : public vesk::Clock {
public:
    explicit FakeClock(double start) : now(start) {}
    double now;
    std::vector<double> sleeps;
    std::function<void(int)> on_sleep;  // gets the number of the sleep (1, 2, ...)
    double now_seconds() override { return now; }
    void sleep_seconds(double s) override {
        sleeps.push_back(s);
        now += s;
        if (on_sleep) on_sleep(static_cast<int>(sleeps.size()));
    }
};

// Installs a fake clock for the life of the object. The default start is
// Tue 15 Dec 2026 16:03:30 UTC.
class ClockGuard {
public:
    explicit ClockGuard(double start = 1797350610.0) {
        auto c = std::make_unique<FakeClock>(start);
        clock_ = c.get();
        previous_ = vesk::set_clock(std::move(c));
    }
    ~ClockGuard() { vesk::set_clock(std::move(previous_)); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
    FakeClock& clock() { return *clock_; }

private:
    FakeClock* clock_ = nullptr;
    std::unique_ptr<vesk::Clock> previous_;
};

// ---------------------------------------------------------------- other programs

struct ProgramRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string console;
};

// Runs "exe args" through the shell in folder dir with no console input;
// args may quote names with blanks. Returns the exit status and what the
// program wrote to standard output and standard error (kept in
// dir/console.txt).
inline ProgramRun run_program(const fs::path& dir, const std::string& exe, const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " > console.txt 2>&1 < /dev/null";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir / "console.txt")};
}

// A program started in folder dir and left running (no shell): its standard
// output and error go to dir/console.txt, its input is /dev/null. The test
// watches what it writes and ends it, by a signal, when it likes; the
// destructor kills a program still running.
class RunningProgram {
public:
    RunningProgram(const fs::path& dir, const std::vector<std::string>& argv) : dir_(dir) {
        const std::string out = (dir / "console.txt").string();
        pid_ = fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~RunningProgram() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            wait_end();
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    std::string console() const { return read_file(dir_ / "console.txt"); }
    // Waits until the console holds TEXT; false when the program ends first
    // or SECONDS pass.
    bool wait_for(const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (console().find(text) != std::string::npos) return true;
            if (exited()) return console().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Sends SIGNAL and waits for the end; the raw wait status.
    int end_with(int signal) {
        if (!ended_) ::kill(pid_, signal);
        return wait_end();
    }

private:
    bool exited() {
        if (ended_) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            ended_ = true;
            status_ = st;
        }
        return ended_;
    }
    int wait_end() {
        if (!ended_) {
            int st = 0;
            while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
            }
            ended_ = true;
            status_ = st;
        }
        return status_;
    }
    fs::path dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// ---------------------------------------------------------------- programs under mpiexec

// A failed check is reported with its rank and line and counted; the program
// goes on, so that every rank still enters the same collective calls, and
// ends with a failing status.
inline int mpi_failures = 0;

inline void mpi_check(bool ok, int line, const char* what) {
    if (ok) return;
    ++mpi_failures;
    std::cout << "rank " << PKSMPI_ZOR::MYRANK << ": check failed at line " << line << ": " << what << std::endl;
}

#define MPI_CHECK(cond) ::vesk_test::mpi_check((cond), __LINE__, #cond)

// Status for main: 1 when a check failed on any rank.
inline int mpi_result() {
    int f = mpi_failures > 0 ? 1 : 0;
    VUV7MPIWRPALLMAXI(&f, 1);
    if (f == 0 && VUV7MPIMASTERWRITE()) std::cout << "all checks passed\n";
    return f;
}

// Starts MPI in a program run under mpiexec; a run that turns out serial is a
// failed check. Returns the rank of this process.
inline int start_parallel() {
    bool lserial = true;
    VUV7MPIINI1(lserial);
    MPI_CHECK(!lserial);
    return PKSMPI_ZOR::MYRANK;
}

// A fresh folder that all ranks share, named after rank 0's process id.
// Every rank constructs it together (it ends in a barrier); rank 0 removes it
// at the end, so the ranks must have met in a collective call after their
// last use of it.
class SharedScratch {
public:
    explicit SharedScratch(const std::string& prefix) {
        int stamp = PKSMPI_ZOR::MYRANK == 0 ? static_cast<int>(::getpid()) : 0;
        VUV7MPIWRPALLMAXI(&stamp, 1);
        dir_ = fs::temp_directory_path() / (prefix + "_" + std::to_string(stamp));
        if (PKSMPI_ZOR::MYRANK == 0) {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
        }
        VUV7MPIBARRIER();
    }
    ~SharedScratch() {
        std::error_code ec;
        if (PKSMPI_ZOR::MYRANK == 0) fs::remove_all(dir_, ec);
    }
    SharedScratch(const SharedScratch&) = delete;
    SharedScratch& operator=(const SharedScratch&) = delete;

    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

}  // namespace vesk_test
