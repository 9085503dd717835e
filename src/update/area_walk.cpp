// STUB: replaced by the catalogue maintenance.
#include "update/update.h"
int flg_init = 0;
int tly_update_filesbbs(int) { return 1; }
