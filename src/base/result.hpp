#pragma once
// Every fallible operation returns Result<T>; exceptions never cross a module
// boundary.

#include <expected>

#include "base/error.hpp"

namespace zarvo {

template <class T>
using Result = std::expected<T, AppError>;

// Shorthand for the failing branch: `return fail(AppError::internal("..."));`
inline std::unexpected<AppError> fail(AppError error) { return std::unexpected<AppError>(std::move(error)); }

}  // namespace zarvo
