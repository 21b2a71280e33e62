/*
 * Gleanor: applies book-source rules to HTML pages.
 *
 * Pages and element batches are kept under ids (version-4 UUID texts) until
 * EndTransaction. Every function may be called from any thread at any time and
 * runs on the calling thread. Text arguments are NUL-terminated UTF-8; NULL
 * reads as the empty text. The library copies its arguments before it returns.
 *
 * Memory: texts returned by StartTransaction and ParseRuleRaw are released
 * with FreeStr; arrays returned by ParseRuleStr and ParseRuleStrForParent are
 * released (strings and all) with FreeSlice. An empty result is NULL, never an
 * empty array; a non-NULL array is terminated by a NULL entry.
 */
#ifndef GLEANOR_H
#define GLEANOR_H

#include <stdint.h>

#if defined(_WIN32)
#define GLEANOR_API __declspec(dllexport)
#else
#define GLEANOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stores a copy of the page; returns its new transaction id. */
GLEANOR_API char* StartTransaction(const char* page);

/* Evaluates the rule in raw mode on the stored page and keeps the selected
 * elements under a new batch id, which it returns. After a failure inside the
 * evaluation it logs one line and returns an empty text (still to be freed). */
GLEANOR_API char* ParseRuleRaw(const char* transactionId, const char* rule);

/* Evaluates the rule in text mode on the stored page. NULL when nothing was
 * selected, the id is unknown, or the evaluation failed (logged). */
GLEANOR_API char** ParseRuleStr(const char* transactionId, const char* rule);

/* Evaluates the rule in text mode on element `index` of a batch. NULL when
 * nothing was selected or on failure (unknown batch, index out of range: logged). */
GLEANOR_API char** ParseRuleStrForParent(const char* batchId, const char* rule, int64_t index);

/* Number of elements of a batch; 0 for any id that does not name a batch. */
GLEANOR_API int64_t QueryBatchResultSize(const char* batchId);

/* Forgets a page or a batch. Unknown ids are ignored. */
GLEANOR_API void EndTransaction(const char* id);

/* Releases a text returned by StartTransaction or ParseRuleRaw. */
GLEANOR_API void FreeStr(char* text);

/* Releases an array returned by ParseRuleStr or ParseRuleStrForParent, with
 * its strings. Pointers that are not such a live array are ignored. */
GLEANOR_API void FreeSlice(char** array);

#ifdef __cplusplus
}
#endif

#endif /* GLEANOR_H */
