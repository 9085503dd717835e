// The entry point's work: options, configuration, start-up lines, area list
// and the jobs in their fixed order.
#pragma once

#include <string>

// Run settings from the command line.
extern std::string cfg_file;
extern int flg_logcount, flg_update, flg_bestdown;

// Runs the program; returns its exit status.
int tly_main(int argc, char** argv);
