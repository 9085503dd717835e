// Catalogue maintenance (-u, -i).
#pragma once

// Set by -i: every catalogue counts as changed.
extern int flg_init;

// Rewrites the catalogues that changed since the last run; `areas` is the
// number of areas read at start-up. 0 when the processed-areas file cannot be
// opened, else 1, or -1 when the last area's catalogue is missing.
int tly_update_filesbbs(int areas);
