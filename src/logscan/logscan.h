// Download counting (-m): the scan of the configured logs.
#pragma once

// Processes every LOGFILE/SNAPSHOT pair; always 0.
int tly_process_logfiles();
