// The area walk of the catalogue maintenance: which catalogues changed since
// the last run, and the run over the area list that rewrites them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/flavour.h"

// Time of the previous maintenance run, read at the start of the job.
extern int32_t GL_LAST_RUN;

// 1 when a catalogue modified at `mtime` changed since `last_run`: strictly
// later only. Both times are taken as 32-bit values, compared unsigned by the
// OS/2 program and signed by the Windows program (they differ from 2038 on).
int upd_catalogue_changed(int64_t mtime, int32_t last_run, platform::Flavour flavour);

// Walks the whole area list; the result of the last area examined, or 1 when
// the list is empty.
int upd_read_fileareas(int& files, int& areas);

// Examines one area's catalogue and rewrites it when it changed (or always
// with -i), its entries named after the files of `download_dir` where names
// have case. 1, or -1 when the catalogue's status cannot be read.
int upd_read_files(const std::string& filesbbs, int& files, int& areas, const std::string& name,
                   const std::string& download_dir = std::string());
