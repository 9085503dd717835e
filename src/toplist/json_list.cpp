// The list in JSON, for programs (a web front end, a bot) rather than for
// people: the run's figures and the places, every text in UTF-8.
#include <algorithm>
#include <string>

#include "common/log.h"
#include "common/text.h"
#include "platform/clock.h"
#include "toplist/list_writer.h"
#include "toplist/top_table.h"
#include "toplist/toplist.h"

namespace {

std::string quoted(const std::string& text, const List_Style& style) {
  return "\"" + Escape_Value(text, style) + "\"";
}

}  // namespace

std::string tly_json_list(int32_t areas, int32_t files, const std::vector<dl_entry>& table,
                          const List_Options& options) {
  const List_Style style{List_Form::Json, options.style.charset};
  const platform::LocalTime t = platform::local_now();
  const int64_t downloads = options.downloads < 0 ? GI_Downloads : options.downloads;
  std::string json = "{\r\n";
  json += "  \"areas\": " + uti_itoa(areas) + ",\r\n";
  json += "  \"files\": " + uti_itoa(files) + ",\r\n";
  json += "  \"downloads\": " + uti_itoa(downloads) + ",\r\n";
  json += uti_sprintf("  \"date\": \"%04d-%02d-%02dT%02d:%02d:%02d\",\r\n", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
  json += "  \"days\": " + uti_itoa(options.days) + ",\r\n";
  json += "  \"places\": [";
  // The places the templates list as body lines: those that reach
  // MIN_TLY_COUNT, with END_ACTION IGN every filled one.
  const bool ignore_minimum = tly_end_action().substr(0, 3) == "IGN";
  const int64_t minimum = ignore_minimum ? 1 : std::max<int64_t>(tly_top_ten_min(), 1);
  const char* separator = "\r\n";
  for (int64_t k = 1; k <= tly_top_ten(); ++k) {
    const dl_entry& entry = tly_table_position(table, k);
    if (entry.count < minimum) break;
    json += separator;
    json += "    {\"rank\": " + uti_itoa(k) + ", \"name\": " + quoted(entry.name, style) +
            ", \"area\": " + quoted(entry.area, style) + ", \"count\": " + uti_itoa(entry.count) +
            ", \"description\": " + quoted(entry.description, style) + "}";
    separator = ",\r\n";
  }
  json += std::string(separator[0] == ',' ? "\r\n  " : "") + "]\r\n}\r\n";
  return json;
}
