// Kernels marked PELMO_VECTOR_CLONES are compiled for AVX2 and the baseline, and the
// loader picks the widest the processor runs. The clones do the same element-wise operations in
// the same order (AVX2 alone has no fused multiply-add to contract them into), so that they give the same bits;
// only the width of the registers differs. Sanitised and non-GCC builds keep one version.
//
// PELMO_WIDE_VECTOR_CLONES adds an AVX-512 version. AVX-512 has fused multiply-adds, so a file
// that uses it must be compiled with -ffp-contract=off for its clones to keep the same bits.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_ADDRESS__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define PELMO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define PELMO_WIDE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#endif
#ifndef PELMO_VECTOR_CLONES
#define PELMO_VECTOR_CLONES
#define PELMO_WIDE_VECTOR_CLONES
#endif
