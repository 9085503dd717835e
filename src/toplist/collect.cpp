// STUB: replaced by the statistics collection.
#include "toplist/toplist.h"
int tly_generate_bestdown() { return 1; }
