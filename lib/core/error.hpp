// error — how a fatal condition travels from where it is found to the end of the program.
//
// Every routine that can fail returns a Result<T>: either its value or a Failure. A Failure holds a
// Fault (fault.hpp) and a prefix, and renders the exact bytes the program writes on standard error
// before it ends with exit status 1, line feed included, so no caller ever adds to or reformats a
// message: Failure(Fault::kFileNotFound) gives the fault's text and a line feed,
// Failure(Fault::kFileNotFound, path) the reader's "<path> : <text>\n", Failure(Fault::kUsage,
// "meshtext MESH") the usage line of meshtext. Library code never writes a message and never ends
// the process; each program's main hands a Failure to ReportFailure, which is the one place where a
// failure becomes text on standard error and an exit status. That keeps every module testable
// in-process, and lets the Python module choose its exception by the fault, never by the text.
//
// FinishStandardOutput flushes standard output and reports Fault::kWriteError when any byte of the
// result could not be written (a full disk, a closed descriptor), so a lost result never ends with
// exit status 0. A broken pipe is not caught here: SIGPIPE keeps its default action.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/fault.hpp"

namespace shapemeasure {

class Failure {
 public:
  Failure(Fault fault, std::string prefix = {}) : fault_(fault), prefix_(std::move(prefix)) {}

  Fault fault() const { return fault_; }
  const std::string& prefix() const { return prefix_; }
  // The exact bytes for standard error, line feed included, as the fault's form lays them out.
  std::string message() const;

 private:
  Fault fault_;
  std::string prefix_;
};

// A line of free text and a line feed (Fault::kText), for programs outside the suite, whose texts
// are not faults: the bench, the pictures, the literal reference programs.
Failure Error(std::string_view text);

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// A routine with nothing to return but a possible failure.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const {
    assert(failure_);
    return *failure_;
  }

 private:
  std::optional<Failure> failure_;
};

// Writes the failure's message on standard error and returns the exit status 1 for main to return.
int ReportFailure(const Failure& failure);

// Flushes standard output; Fault::kWriteError if any part of it was lost.
Status FinishStandardOutput();

}  // namespace shapemeasure
