/*
 * Exercises the early-return macros for results, TRY in plain functions and CO_TRY in coroutines.
 * Small helpers either fail at the bottom or yield a value, and the tests check that the error
 * arrives at the top unchanged while a good value is computed further.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

namespace zarvo {
namespace {

Result<int> number(bool good) {
  if (!good) return fail(AppError::internal("keine Zahl"));
  return 4;
}

// Both forms: a named result whose value goes on, and an expression.
Result<int> doubled(bool good) {
  auto value = number(good);
  // On failure this returns the error from doubled, so the dereference below is reached only with
  // a value: 4 * 2 gives 8.
  TRY(value);
  return *value * 2;
}

Result<std::string> checked(bool good) {
  TRY(number(good));
  return "geprüft";
}

// A result that cannot be copied is handed on without a copy.
Result<std::unique_ptr<int>> owned(bool good) {
  if (!good) return fail(AppError::cancelled());
  return std::make_unique<int>(7);
}

Result<int> unwrapped(bool good) {
  auto pointer = owned(good);
  TRY(pointer);
  TRY(owned(good));
  // The first star opens the result, the second follows the pointer inside it.
  return **pointer;
}

asio::awaitable<Result<int>> later(bool good) { co_return number(good); }

asio::awaitable<Result<int>> awaited(bool good) {
  // Only success matters here; the value of this first call is dropped.
  CO_TRY(co_await later(good));
  auto value = co_await later(good);
  CO_TRY(value);
  co_return *value + 1;
}

TEST(Result, TryHandsAFailureUpUnchangedAndLetsAGoodResultGoOn) {
  EXPECT_EQ(doubled(true), 8);
  EXPECT_EQ(checked(true), "geprüft");
  EXPECT_EQ(unwrapped(true), 7);
  EXPECT_EQ(doubled(false).error(), AppError::internal("keine Zahl"));
  EXPECT_EQ(checked(false).error(), AppError::internal("keine Zahl"));
  EXPECT_EQ(unwrapped(false).error(), AppError::cancelled());
}

TEST(Result, CoTryDoesTheSameInACoroutine) {
  asio::io_context io;
  auto good = asio::co_spawn(io, awaited(true), asio::use_future);
  auto bad = asio::co_spawn(io, awaited(false), asio::use_future);
  // Runs both coroutines to their end on this thread, so the futures are ready before get() is
  // called. Without it get() would block forever.
  io.run();
  EXPECT_EQ(good.get(), 5);
  EXPECT_EQ(bad.get().error(), AppError::internal("keine Zahl"));
}

}  // namespace
}  // namespace zarvo
