#pragma once
// The program's one error idiom.
//
// Every fallible operation that another module calls returns Result<T>;
// exceptions never cross a module boundary. Where a failure only passes a
// result up, TRY or CO_TRY below says so in one line.
//
// Another error type is right in one case only: below the boundary, a
// small step of base/ whose failure the calling module words into an
// AppError of its own kind. It returns what that caller needs and no more:
// a struct where callers branch on the failure (FileReadError's "not there",
// json::ReadError, HttpError's status), an errno (UniqueFd,
// start_detached_program) or the system's text (atomic_file, zip_entries,
// damaged_file, the HTTP body sinks, run_blocking_job). The bare-text
// rejection some commands send the page (the dispatcher's PlainResult) is
// that reply's form on the wire, not an error type of the program.

#include <expected>
#include <utility>

#include "base/error.hpp"

namespace zarvo {

template <class T>
using Result = std::expected<T, AppError>;

// Shorthand for the failing branch: `return fail(AppError::internal("..."));`
inline std::unexpected<AppError> fail(AppError error) { return std::unexpected<AppError>(std::move(error)); }

}  // namespace zarvo

// TRY(result): a failed result (an expression or a named one) returns its
// error to the caller unchanged; a good one goes on. CO_TRY does the same in a
// coroutine: `CO_TRY(co_await step());`. Where the error gets a new kind or
// text on the way up, the caller writes that out instead. Written as an if
// with an empty then, so an `else` after it belongs to the if before it, as
// it reads.
#define TRY(...)                                                   \
  if (decltype(auto) zarvo_tried_ = (__VA_ARGS__); zarvo_tried_) { \
  } else                                                           \
    return std::unexpected(std::move(zarvo_tried_.error()))

#define CO_TRY(...)                                                \
  if (decltype(auto) zarvo_tried_ = (__VA_ARGS__); zarvo_tried_) { \
  } else                                                           \
    co_return std::unexpected(std::move(zarvo_tried_.error()))
