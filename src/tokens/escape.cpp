/*
 * Turns catalogue text into what one list form can carry. Escape_Value blanks control bytes first
 * and then branches on the form: the two Mecca forms double their code characters, Text passes
 * through in its own bytes, and Html and Json go through To_Utf8 before their escapes are added.
 * To_Utf8 brings each character set to code points, which append_utf8 writes out again. Char_Count
 * and Cut_Chars measure unescaped text, so a width has to be applied before Escape_Value. Nothing
 * here keeps state between calls.
 */
#include "tokens/escape.h"

#include <cstdint>

#include "common/text.h"

namespace {

// The characters of the IBM PC's code page 437 from 0x80 to 0xFF, the set
// of DOS systems' catalogues.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint32_t kReplacement = 0xFFFD;

// Appends the shortest encoding of `c`, six bits to each continuation byte: 0xDF becomes C3 9F. It
// does not check for surrogates or values above 0x10FFFF; next_utf8 has already replaced those,
// and the single-byte sets yield none.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point of the UTF-8 sequence at `pos`, moving `pos` past it; an
// invalid, overlong or cut sequence and a surrogate give U+FFFD for its first
// byte.
uint32_t next_utf8(const std::string& text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // `least` is the smallest code point that needs `length` bytes; a smaller result means an
  // overlong sequence.
  size_t length = 0;
  uint32_t c = 0, least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // Checked before the loop, so that no continuation byte is read past the end of the text.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      // Only the lead byte is passed over, so the byte that broke the sequence is read again as a
      // start of its own: C3 41 gives U+FFFD and then "A".
      ++pos;
      return kReplacement;
    }
    // E2 96 88 starts with c = 2, then gives 0x96 and finally 0x2588.
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  // C0 AF decodes to 0x2F, below 0x80, and is refused; AF then fails as a lead byte, which makes
  // two U+FFFD in all.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return c;
}

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The character a form doubles besides '[', or 0.
char doubled_bar(List_Form form) {
  return form == List_Form::MeccaNg ? '|' : '\0';
}

// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
std::string escape_html(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Also safe inside a page's <script> element: no "</script>", no "<!--", and
// no line separators that older scripts take for line ends.
std::string escape_json(const std::string& utf8) {
  // Control bytes get no escape here; Escape_Value has already made them blanks.
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        // U+2028 and U+2029 differ only in their third byte. Near the end of the text compare()
        // sees fewer than three bytes and does not match.
        if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0 || utf8.compare(i, 3, "\xE2\x80\xA9") == 0) {
          out += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          // The loop's own step passes the third byte.
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

// Only a whole name matches, so "HTM" is refused; `form` is left unchanged then.
bool Parse_List_Form(const std::string& word, List_Form& form) {
  std::string upper = word;
  uti_strupr(upper);
  const struct {
    const char* name;
    List_Form form;
  } kForms[] = {{"MECCA", List_Form::Mecca},
                {"MECCA_NG", List_Form::MeccaNg},
                {"TEXT", List_Form::Text},
                {"HTML", List_Form::Html},
                {"JSON", List_Form::Json}};
  for (const auto& f : kForms) {
    if (upper == f.name) {
      form = f.form;
      return true;
    }
  }
  return false;
}

bool Parse_Charset(const std::string& word, Charset& charset) {
  std::string upper = word;
  uti_strupr(upper);
  if (upper == "CP437") {
    charset = Charset::Cp437;
  } else if (upper == "LATIN1" || upper == "ISO-8859-1") {
    charset = Charset::Latin1;
  } else if (upper == "UTF-8" || upper == "UTF8") {
    charset = Charset::Utf8;
  } else {
    return false;
  }
  return true;
}

std::string To_Utf8(const std::string& text, Charset charset) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (charset == Charset::Utf8) {
      // next_utf8 moves `pos` by at least one byte even on invalid input, so the loop ends.
      append_utf8(out, next_utf8(text, pos));
      continue;
    }
    ++pos;
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // A Latin-1 byte is its own code point: E9 becomes U+00E9, written as C3 A9.
      append_utf8(out, charset == Charset::Cp437 ? kCp437High[b - 0x80] : b);
    }
  }
  return out;
}

// Meant to run once per value, since a second pass would double or escape the codes again.
std::string Escape_Value(const std::string& text, const List_Style& style) {
  std::string clean = text;
  // Control bytes, DEL among them, become blanks: no reader of a list may
  // take one from an uploader's text for a code of its own.
  for (char& c : clean) {
    // The cast keeps bytes from 0x80 up from counting as negative where char is signed, which
    // would blank every umlaut. UTF-8 sequences hold no byte below 0x80, so they stay whole.
    if (static_cast<unsigned char>(c) < 32 || c == 0x7F) c = ' ';
  }
  const char bar = doubled_bar(style.form);
  switch (style.form) {
    case List_Form::Mecca:
    case List_Form::MeccaNg: {
      std::string out;
      out.reserve(clean.size());
      for (char c : clean) {
        out += c;
        // For MeccaNg "a|b[" becomes "a||b[["; for Mecca the bar stays single.
        if (c == '[' || (bar != '\0' && c == bar)) out += c;
      }
      return out;
    }
    case List_Form::Text:
      return clean;
    case List_Form::Html:
      return escape_html(To_Utf8(clean, style.charset));
    case List_Form::Json:
      return escape_json(To_Utf8(clean, style.charset));
  }
  return clean;
}

size_t Char_Count(const std::string& text, Charset charset) {
  if (charset != Charset::Utf8) return text.size();
  size_t n = 0;
  for (char c : text) {
    // Counts the bytes that begin a character: C3 A9 is one.
    if (!is_utf8_continuation(c)) ++n;
  }
  return n;
}

std::string Cut_Chars(const std::string& text, size_t n, Charset charset) {
  if (charset != Charset::Utf8) return text.size() > n ? text.substr(0, n) : text;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_utf8_continuation(text[i])) continue;
    // Tested at the start of the next character, so the last one kept has all its bytes: four
    // times C3 A9 cut to 3 ends at byte 6.
    if (chars == n) return text.substr(0, i);
    ++chars;
  }
  return text;
}
