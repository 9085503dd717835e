// The token values: one process-wide list of names with their values, never
// cleared during a run, so values set by one job stay visible to later ones.
#include "tokens/tokens.h"

#include <vector>

#include "common/log.h"
#include "platform/clock.h"

namespace {

// Names are unique; a handful of names, so a linear search is enough.
std::vector<Replace_Value>& Replace_List() {
  static std::vector<Replace_Value> list;
  return list;
}

std::string hour24(const platform::LocalTime& t) {
  return uti_sprintf("%02d:%02d", t.hour, t.minute);
}

// 12:xx counts as "am": the BBS's lists have always shown noon that way.
std::string hour12(const platform::LocalTime& t) {
  if (t.hour > 12) return uti_sprintf("%02d:%02dpm", t.hour - 12, t.minute);
  return uti_sprintf("%02d:%02dam", t.hour, t.minute);
}

std::string eurodate(const platform::LocalTime& t) {
  return uti_sprintf("%02d.%02d.%04d", t.day, t.month, t.year);
}

}  // namespace

namespace {

void set_value(const std::string& name, const std::string& text, bool data) {
  for (Replace_Value& pair : Replace_List()) {
    if (pair.name == name) {
      pair.text = text;
      pair.data = data;
      return;
    }
  }
  Replace_List().push_back(Replace_Value{name, text, data});
}

}  // namespace

void Add_Replace_Value(const std::string& name, const std::string& text) {
  set_value(name, text, false);
}

void Add_Replace_Data(const std::string& name, const std::string& text) {
  set_value(name, text, true);
}

bool Is_Replace_Data(const std::string& name) {
  for (const Replace_Value& pair : Replace_List()) {
    if (pair.name == name) return pair.data;
  }
  return false;
}

int Get_Replace_Value(const std::string& name, std::string& value) {
  for (const Replace_Value& pair : Replace_List()) {
    if (pair.name == name) {
      value = pair.text;
      return 1;
    }
  }
  value.clear();
  return 0;
}

void Get_Replacement(const std::string& name, std::string& value) {
  if (name == "HOUR24") {
    value = hour24(platform::local_now());
  } else if (name == "HOUR12") {
    value = hour12(platform::local_now());
  } else if (name == "EURODATE") {
    value = eurodate(platform::local_now());
  } else {
    Get_Replace_Value(name, value);
  }
}

void Clear_Replace_List() {
  Replace_List().clear();
}
