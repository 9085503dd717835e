// The dispatch of the transfers of one log: which of them count, and where.
#pragma once

#include <string>
#include <vector>

#include "logscan/download_record.h"

// The extensions of FidoNet mail and control files: a transfer whose
// extension begins with one of them is not counted.
extern const char* const GA_extention[];
extern const int GN_num_ext;
// What marks a TIC file in a path.
extern const char* const GS_tic_extent;

// Why a transfer is not counted: a mail or control file, a file that came
// with a TIC file (IGNORE_TICDOWN), no area's folder holds it, its area has
// no catalogue.
enum class PassedOver { kNot, kMailFile, kTic, kNoArea, kNoCatalogue };

// The decision about one transfer.
struct DispatchedTransfer {
  std::vector<HeldMessage> notes;  // what the decision logs
  bool counts = false;             // to be counted in the record's catalogue
  bool ticed = false;              // accompanied by a TIC file
  // The file's area could not be looked up (a folder that could not be
  // examined): the counting stops before this transfer, which a later run
  // counts, instead of passing it over.
  bool failed = false;
  // Why it does not count.
  PassedOver passed_over = PassedOver::kNot;
};

// 1 when the extension (dot included, upper case) begins with an ignored one.
int rdl_is_ignored_extension(const std::string& ext);

// Decides for every transfer, in order: the TIC test against its neighbours,
// the ignored extensions, IGNORE_TICDOWN, the area lookup and the catalogue's
// existence. A transfer that counts gets its area, its catalogue and its
// path in the area's download directory filled in.
std::vector<DispatchedTransfer> rdl_dispatch_transfers(std::vector<LogTransfer>& transfers);
