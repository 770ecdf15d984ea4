// 64-bit FNV-1a of bytes: a hash that stays the same on every machine and in every
// build, for identities and records that are kept in files.
#pragma once

#include <cstdint>
#include <string_view>

inline std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}
