#include "toplist/list_style.h"

#include "common/log.h"
#include "config/config.h"

Charset tly_catalogue_charset() {
  Charset charset = Charset::Cp437;
  Parse_Charset(tly_bbs_charset(), charset);
  return charset;
}

void tly_check_charset() {
  Charset charset;
  if (!Parse_Charset(tly_bbs_charset(), charset)) {
    uti_log('-', "Unknown BBS_CHARSET %s, the files are read as CP437", tly_bbs_charset().c_str());
  }
}

bool tly_list_style(const char* keyword, const std::string& value, List_Style& style) {
  style.charset = tly_catalogue_charset();
  if (Parse_List_Form(value, style.form)) return true;
  // Writing the list in another form could let an uploader's text act as
  // code in the list's reader.
  uti_log('-', "Unknown %s %s, the list is not written", keyword, value.c_str());
  return false;
}
