#pragma once
// A property that a fuzz input broke: said on stderr, then abort(), so that libFuzzer keeps the
// input as a crash and the run fails like any other fault.

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace fuzz
