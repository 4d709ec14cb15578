/*
 * Runs a program as a child process with its standard streams redirected, and collects what it
 * writes, how it ended and its peak memory. RunTool forks, feeds the input and drains the outputs
 * in one poll loop, and reaps the child only after both outputs have ended. RunToolCase builds on
 * it, with TempFile and MissingPath supplying the paths that a table row's arguments ask for.
 * Check turns a failed system call that it is given into an exception.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#ifndef TOOL_BIN_DIR
#error "TOOL_BIN_DIR must name the directory of the built programs"
#endif

namespace shapemeasure {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

ToolRun RunTool(const std::string& name, const std::vector<std::string>& args,
                const ToolOptions& options) {
  const std::string path = std::string(TOOL_BIN_DIR) + "/" + name;
  std::vector<std::string> argStore{name};
  argStore.insert(argStore.end(), args.begin(), args.end());
  // These pointers lead into argStore's strings, so argStore must not grow or change once they are
  // taken. execv needs the closing null pointer.
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends at execv, while the copies dup2 makes on 0, 1
  // and 2 stay open. Otherwise the program would hold the write end of its own standard input and
  // never see it end.
  Check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in[0], 0);
    // On /dev/full writes fail for lack of space, and on a closed descriptor they fail as invalid.
    // In both cases the parent's pipe reaches its end without data, so run.out stays empty.
    switch (options.stdoutTarget) {
      case StdoutTarget::Pipe:
        dup2(out[1], 1);
        break;
      case StdoutTarget::DevFull: {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        break;
      }
      case StdoutTarget::Closed:
        close(1);
        break;
    }
    dup2(err[1], 2);
    // An ignored signal stays ignored across execv, and the parent ignores SIGPIPE from its first
    // run on, so the default is restored for the program.
    signal(SIGPIPE, SIG_DFL);
    if (options.addressSpaceBytes != 0) {
      // Set in the child, so the limit holds for the program and not for the test process.
      const rlimit limit{options.addressSpaceBytes, options.addressSpaceBytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(path.c_str(), argv.data());
    // Reached only if execv fails; 127 is the status a shell gives for a command not found. _exit
    // skips the exit handlers and buffered output copied from the parent.
    _exit(127);
  }
  // The parent must give up the child's ends: while it held a write end of an output pipe, read
  // would never report the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed standard input and drain both outputs together, so neither side can block the other.
  ToolRun run;
  std::size_t written = 0;
  int inFd = in[1];
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
  while (outOpen || errOpen || inFd >= 0) {
    pollfd fds[3];
    int count = 0;
    if (outOpen) fds[count++] = {out[0], POLLIN, 0};
    if (errOpen) fds[count++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      Check(false, "poll");
    }
    for (int i = 0; i < count; ++i) {
      // A hang-up or error also sets revents, so a closed output still reaches the read below,
      // which then returns 0.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t n =
            write(inFd, options.input.data() + written, options.input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A failed write drops the rest of the input without failing the run, as when the program
        // exits before reading it all.
        if (n < 0 || written == options.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out[0] ? run.out : run.err;
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else {
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
        close(fds[i].fd);
      }
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) Check(errno == EINTR, "wait4");
  run.peakKilobytes = usage.ru_maxrss;
  // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TempFile::TempFile(const std::string& contents) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/shapetest-XXXXXX";
  // mkstemp replaces the X's in place, so the path is known only after the call.
  const int fd = mkstemp(pattern.data());
  Check(fd >= 0, "mkstemp");
  path_ = pattern;
  std::size_t done = 0;
  // write may take fewer bytes than asked, hence the loop; empty contents leave an empty file.
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    Check(n > 0, "write");
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

TempFile::~TempFile() { unlink(path_.c_str()); }

// The directory is missing as well, so opening the path fails even when the program asks to create
// the file.
std::string MissingPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/shapetest-no-such-dir/no-such-file";
}

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// The file outlives the run, since RunTool returns after the program has ended. Placeholders are
// matched as whole arguments: "x=@input" would pass unchanged.
ToolRun RunToolCase(const ToolCase& c) {
  TempFile file(c.input);
  std::vector<std::string> args;
  for (const auto& a : c.args)
    args.push_back(a == "@input" ? file.path() : a == "@missing" ? MissingPath() : a);
  return RunTool(c.tool, args, {c.input, StdoutTarget::Pipe});
}

}  // namespace shapemeasure
