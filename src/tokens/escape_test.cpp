#include "tokens/escape.h"

#include <gtest/gtest.h>

#include "tokens/tokens.h"

namespace {

const List_Form kForms[] = {List_Form::Mecca, List_Form::MeccaNg, List_Form::Text, List_Form::Html,
                            List_Form::Json};

// Texts an uploader could put into a description, through every form.
TEST(EscapeTest, HostileTextsThroughEveryForm) {
  struct Case {
    std::string text;
    Charset charset;
    std::string mecca, mecca_ng, text_form, html, json;
  };
  const Case cases[] = {
      {"<script>alert('x')</script>", Charset::Cp437, "<script>alert('x')</script>",
       "<script>alert('x')</script>", "<script>alert('x')</script>",
       "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
       "\\u003cscript\\u003ealert('x')\\u003c/script\\u003e"},
      {"|04red [cls]|| [[x", Charset::Cp437, "|04red [[cls]|| [[[[x", "||04red [[cls]|||| [[[[x",
       "|04red [cls]|| [[x", "|04red [cls]|| [[x", "|04red [cls]|| [[x"},
      {"Tom & \"Jerry's\" \\o/", Charset::Cp437, "Tom & \"Jerry's\" \\o/", "Tom & \"Jerry's\" \\o/",
       "Tom & \"Jerry's\" \\o/", "Tom &amp; &quot;Jerry&#39;s&quot; \\o/",
       "Tom \\u0026 \\\"Jerry's\\\" \\\\o/"},
      {"tab\there\x1b[1m\a\r\n", Charset::Cp437, "tab here [[1m   ", "tab here [[1m   ",
       "tab here [1m   ", "tab here [1m   ", "tab here [1m   "},
      {"del\x7f", Charset::Cp437, "del ", "del ", "del ", "del ", "del "},
      // DOS catalogues: umlauts and block graphics of code page 437.
      {"Gr\x94\xE1"
       "e \xDB\xB0",
       Charset::Cp437,
       "Gr\x94\xE1"
       "e \xDB\xB0",
       "Gr\x94\xE1"
       "e \xDB\xB0",
       "Gr\x94\xE1"
       "e \xDB\xB0",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x96\x88\xE2\x96\x91",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x96\x88\xE2\x96\x91"},
      {"caf\xE9", Charset::Latin1, "caf\xE9", "caf\xE9", "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
      // A UTF-8 catalogue: invalid bytes become U+FFFD; a line separator is
      // escaped for scripts.
      {"caf\xC3\xA9 \xFF\xC0\xAF \xE2\x80\xA8", Charset::Utf8,
       "caf\xC3\xA9 \xFF\xC0\xAF \xE2\x80\xA8", "caf\xC3\xA9 \xFF\xC0\xAF \xE2\x80\xA8",
       "caf\xC3\xA9 \xFF\xC0\xAF \xE2\x80\xA8",
       "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xE2\x80\xA8",
       "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \\u2028"},
  };
  for (const Case& c : cases) {
    const std::string expected[] = {c.mecca, c.mecca_ng, c.text_form, c.html, c.json};
    for (size_t f = 0; f < 5; ++f) {
      EXPECT_EQ(Escape_Value(c.text, List_Style{kForms[f], c.charset}), expected[f])
          << c.text << " form " << f;
    }
  }
}

TEST(EscapeTest, Cp437TableCoversTheHighHalf) {
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all += static_cast<char>(b);
  const std::string utf8 = To_Utf8(all, Charset::Cp437);
  // One character each; the box drawing and block characters take three
  // bytes, the letters two.
  EXPECT_EQ(Char_Count(utf8, Charset::Utf8), 128u);
  EXPECT_EQ(utf8.size(), 318u);
  EXPECT_EQ(utf8.substr(0, 4), "\xC3\x87\xC3\xBC");                 // Ç ü
  EXPECT_EQ(utf8.substr(utf8.size() - 5), "\xE2\x96\xA0\xC2\xA0");  // ■ and the no-break space
}

TEST(EscapeTest, SettingNames) {
  List_Form form = List_Form::Text;
  EXPECT_TRUE(Parse_List_Form("mecca_ng", form));
  EXPECT_EQ(form, List_Form::MeccaNg);
  EXPECT_FALSE(Parse_List_Form("HTM", form));
  Charset charset = Charset::Cp437;
  EXPECT_TRUE(Parse_Charset("utf-8", charset));
  EXPECT_EQ(charset, Charset::Utf8);
  EXPECT_TRUE(Parse_Charset("LATIN1", charset));
  EXPECT_EQ(charset, Charset::Latin1);
  EXPECT_FALSE(Parse_Charset("KOI8-R", charset));
}

// Widths on values from the BBS's files: no escape and no character is cut
// in two, and template text is never escaped.
TEST(EscapeTest, TokenWidthsOnEscapedValues) {
  struct Case {
    std::string line, value;
    List_Style style;
    std::string expected;
  };
  const List_Style mecca{List_Form::Mecca, Charset::Cp437};
  const List_Style ng{List_Form::MeccaNg, Charset::Cp437};
  const List_Style html{List_Form::Html, Charset::Cp437};
  const List_Style utf8_text{List_Form::Text, Charset::Utf8};
  const Case cases[] = {
      {"[white]$NAME$", "a[b", mecca, "[white]a[[b"},
      // The width counts what the reader shows: "[[" is one '[' on screen.
      {"$5NAME$|", "a[bcd", mecca, "a[[bcd|"},
      {"$3NAME$|", "ab[cd", mecca, "ab[[|"},  // cut before the escape: no '[[' cut in two
      {"$-12NAME$|", "A[EXIT]B.ZIP", mecca, "A[[EXIT]B.ZIP|"},
      {"$-5NAME$|", "a[b", mecca, "a[[b  |"},
      {"$-4NAME$|", "a|b", ng, "a||b |"},
      {"$-3NAME$|", "ab|", ng, "ab|||"},
      {"<b>$-3NAME$</b>", "<&>'x", html, "<b>&lt;&amp;&gt;</b>"},
      {"$4NAME$", "\x84", html, "   \xC3\xA4"},
      {"$-3NAME$|", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", utf8_text, "\xC3\xA9\xC3\xA9\xC3\xA9|"},
      {"$3NAME$|", "\xC3\xA9", utf8_text, "  \xC3\xA9|"},
      {"$03NAME$", "7<", html, "007"},
  };
  for (const Case& c : cases) {
    Clear_Replace_List();
    Add_Replace_Data("NAME", c.value);
    std::string line = c.line;
    Match_Tokens(line, c.style);
    EXPECT_EQ(line, c.expected) << c.line << " " << c.value;
  }
  // A value set by the program itself is inserted as it stands.
  Clear_Replace_List();
  Add_Replace_Value("NAME", "<b>");
  std::string line = "$NAME$";
  Match_Tokens(line, html);
  EXPECT_EQ(line, "<b>");
  Clear_Replace_List();
}

}  // namespace
