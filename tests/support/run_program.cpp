/*
 * Starts the built program with posix_spawn, with standard input from /dev/null and its standard
 * output and error on two pipes. It collects both pipes until they close, then reaps the child for
 * its exit code and peak memory. RunCliWithCause and RunCli wrap RunProgram with a UTF-8 locale
 * and gtest expectations on the exit code and on standard error, which ExpectOnlyCauseLines checks
 * line by line. CopyProgramTo places the program, optionally with its client library link, in
 * another folder.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/library.h"

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

// Empty input passes; on a missing CR LF the ASSERT ends this function, so the rest is not split
// further.
void ExpectOnlyCauseLines(const std::string& err) {
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF on standard error: " << err.substr(start);
    const std::string line = err.substr(start, end - start);
    // rfind from position 0 can only match at the start, so this tests a prefix.
    EXPECT_EQ(line.rfind("tessellaPilotCLI: ", 0), 0U) << "not a cause on standard error: " << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    start = end + 2;
  }
}

ProgramResult RunCliWithCause(const std::vector<std::string>& args, RunOptions options) {
  // emplace leaves in place an LC_ALL the caller already set.
  options.env.emplace("LC_ALL", "C.UTF-8");
  ProgramResult result = RunProgram(args, options);
  EXPECT_EQ(result.exit_code, 0);
  ExpectOnlyCauseLines(result.err);
  if (!options.cause.empty()) {
    EXPECT_EQ(result.err, "tessellaPilotCLI: " + options.cause + "\r\n");
  }
  return result;
}

std::string RunCli(const std::vector<std::string>& args, RunOptions options) {
  return RunCliWithCause(args, std::move(options)).out;
}

fs::path BuiltProgram() { return fs::path(TESSELLA_PROGRAM); }

fs::path CopyProgramTo(const fs::path& folder, bool with_client_library) {
  fs::path copy = folder / BuiltProgram().filename();
  fs::copy_file(BuiltProgram(), copy, fs::copy_options::overwrite_existing);
  if (with_client_library) {
    fs::path library = BuiltProgram().parent_path() / platform::kMySqlLibraryFile;
    // The link's stored target is copied as it is, so a relative target resolves against the new
    // folder; read_symlink throws when the library file is not a symbolic link.
    fs::create_symlink(fs::read_symlink(library), folder / platform::kMySqlLibraryFile);
  }
  return copy;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
  fs::path program = options.program.empty() ? BuiltProgram() : options.program;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string key = entry.substr(0, entry.find('='));
    // Inherited entries whose name the options set are dropped, so the options' values win instead
    // of appearing twice.
    if (options.env.count(key) == 0) env_text.push_back(entry);
  }
  for (const auto& [key, value] : options.env) env_text.push_back(std::string(key).append("=").append(value));
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the pipes would never report end of file and the loop
  // below would wait forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error(std::string("cannot start program: ") + std::strerror(rc));
  }

  ProgramResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point kill_at = Clock::now() + options.kill_after;
  while (open_count > 0) {
    int wait_ms = -1;
    if (options.kill_after.count() > 0 && !result.killed) {
      // The remaining time is rounded up to whole milliseconds and clamped at 0, so a passed
      // deadline makes poll return at once.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(kill_at - Clock::now());
      wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0 && wait_ms >= 0) {
      // The pipes close when the program is gone.
      kill(pid, SIGKILL);
      // Once killed, wait_ms stays -1, so the loop then waits without limit for the pipes to
      // close.
      result.killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // End of file or a read error retires the pipe; poll ignores the negative fd left in its
        // place.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid) result.peak_kib = usage.ru_maxrss;  // KiB on Linux
  // A death by signal maps to 128 plus the signal's number, e.g. SIGKILL (9) after kill_after
  // gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace test_support
