// Pixel loops built for AVX2 where the processor has it, and for any x86-64 otherwise, so that
// they vectorise whatever machine runs them.
#pragma once

#define QUELM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
