// Pixel loops built for AVX2 where the processor has it, and for any x86-64 otherwise, so that
// they vectorise whatever machine runs them.
#pragma once

// GCC, which builds the program, clones templates and plain functions alike. clang refuses
// multiversioned function templates outright; it builds only the instrumented fuzz targets,
// whose speed does not matter, so there the loops are built once for the baseline processor.
#if defined(__GNUC__) && !defined(__clang__)
#define QUELM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUELM_VECTOR_CLONES
#endif
