/* gleanor.h must compile as C; this also calls the interface from C code. */
#include <stdlib.h>
#include <string.h>

#include "gleanor.h"

int gleanor_c_round_trip(void) {
  char* tid = StartTransaction("<ul><li>a</li><li>b</li></ul>");
  char* bid = ParseRuleRaw(tid, "tag.li");
  int ok = QueryBatchResultSize(bid) == 2;
  char** texts = ParseRuleStrForParent(bid, "text", (int64_t)1);
  ok = ok && texts != NULL && strcmp(texts[0], "b") == 0 && texts[1] == NULL;
  FreeSlice(texts);
  texts = ParseRuleStr(tid, "tag.none@text");
  ok = ok && texts == NULL;
  EndTransaction(bid);
  EndTransaction(tid);
  FreeStr(bid);
  FreeStr(tid);
  return ok;
}
