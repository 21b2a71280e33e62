/* Introspection for tests; not part of the public interface. Only the test
 * build of the library (target GleanorTesting) exports these; libGleanor.so
 * does not. */
#ifndef GLEANOR_INTERNAL_H
#define GLEANOR_INTERNAL_H

#include <stdint.h>

#include "gleanor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of ids (pages and batches) currently stored. */
GLEANOR_API int64_t GleanorInternalStoredIds(void);
/* Number of returned arrays not yet released with FreeSlice. */
GLEANOR_API int64_t GleanorInternalHeldArrays(void);

#ifdef __cplusplus
}
#endif

#endif /* GLEANOR_INTERNAL_H */
