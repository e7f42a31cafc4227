// Marks a row loop to be built for wider vector units too; the machine's best version is chosen when the
// library loads, and the default one runs everywhere else. The ThreadSanitizer runtime is not ready when
// that choice runs, so sanitized builds keep the one default version, as do compilers and processors
// without the choice.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SKYDECK_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SKYDECK_ROW_CLONES
#endif
