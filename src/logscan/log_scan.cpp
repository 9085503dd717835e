// STUB: replaced by the log scan.
#include "logscan/logscan.h"
int tly_process_logfiles() { return 0; }
