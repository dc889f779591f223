#pragma once
// The long runs of bench/reliability.sh are these tests made longer: an environment variable
// gives the length, the test command runs the short default.

#include <QtGlobal>

namespace probes {

inline int runLength(const char* variable, int normal) {
    const int wanted = qEnvironmentVariableIntValue(variable);
    return wanted > 0 ? wanted : normal;
}

}  // namespace probes
