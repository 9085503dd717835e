// The top-download list (-b).
#pragma once

// Reads every catalogue and writes the list(s); always 1.
int tly_generate_bestdown();
