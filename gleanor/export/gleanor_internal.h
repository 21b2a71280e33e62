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
/* Number of page parses since the start (a page whose tree was still cached
 * is not parsed again). */
GLEANOR_API int64_t GleanorInternalPageParses(void);
/* Number of parsed trees kept for reuse, and the bytes they (and their page
 * texts) take; never more than these bounds. */
#define GLEANOR_CACHED_TREES_MAX 8
#define GLEANOR_CACHED_TREE_BYTES_MAX (24 << 20)
GLEANOR_API int64_t GleanorInternalCachedTrees(void);
GLEANOR_API int64_t GleanorInternalCachedTreeBytes(void);

/* Whether the fast parser of plain pages agrees with the full HTML5 parser
 * on a page of `length` bytes: 1 when it takes the page and builds the same
 * tree, 0 when it leaves the page to the full parser, -1 when the trees
 * differ (a fault; a description goes to standard error). */
GLEANOR_API int GleanorInternalFastParseAgrees(const char* page, int64_t length);

#ifdef __cplusplus
}
#endif

#endif /* GLEANOR_INTERNAL_H */
