// Recognition and parsing of the transfer lines that the BBS and the mailers
// write into their logs.
#pragma once

#include <string>
#include <string_view>

#include "logscan/download_record.h"

// 1 when the line has the layout level, day, month, time: a blank at
// positions 1, 4 and 8 and a colon at positions 11 and 14.
int rdl_is_time_stamped(std::string_view line);

// The month number 1 to 12 of a month text ("Jan" ... "Dec", any case), 13
// for any other text.
int uti_date_to_num(const std::string& month);

// kBinkd: the binkd mailer's "[pid] sent: path (size, cps, address)".
enum class TransferKind { kNone, kBbsOrMailer, kHydraOrJanus, kBinkd };

// Which kind of transfer a time-stamped line records; the texts are
// compared without regard to case.
TransferKind rdl_transfer_kind(const std::string& line);

enum class ParseResult { kParsed, kNotTransfer, kUnreadable };

// Parses a time-stamped line, its words in any case. kParsed fills path
// (upper-cased, as the log gives it otherwise, before drive translation),
// day, month, hour, minute and second of `record`; kUnreadable is a transfer
// line that lacks a word its format expects; kNotTransfer is any other line.
ParseResult rdl_parse_transfer(const std::string& line, dl_found_rec& record);
