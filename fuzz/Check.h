#pragma once

#include <cstdio>
#include <cstdlib>

// A broken expectation is a crash the fuzzer keeps, with the expectation named.
#define check(condition)                                                                       \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
