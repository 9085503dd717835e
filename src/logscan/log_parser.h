// Recognition and parsing of the transfer lines that the BBS and the mailers
// write into their logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logscan/download_record.h"

// 1 when the line has the layout level, day, month, time: a blank at
// positions 1, 4 and 8 and a colon at positions 11 and 14.
int rdl_is_time_stamped(std::string_view line);

// The time of a time-stamped line, as seconds into a year of twelve months
// of 31 days each (the log gives no year); -1 when its day, month or time
// cannot be read.
int64_t rdl_stamp_seconds(std::string_view line);

// Whether the time `later` (as rdl_stamp_seconds gives it) comes after
// `earlier`: within the half year behind it, the turn of the year included.
bool rdl_stamp_after(int64_t later, int64_t earlier);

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
