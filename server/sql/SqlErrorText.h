// Builds the messages of SqlError: where in the statement, and what went wrong.
#pragma once

#include "SqlTranslator.h"

#include <cstddef>
#include <string>

namespace sql {

[[noreturn]] inline void failAt(std::size_t position, const std::string& what) {
    throw SqlError("SQL error at position " + std::to_string(position) + ": " + what);
}

}  // namespace sql
