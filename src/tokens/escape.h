// Values from the BBS's own files (file names, descriptions, area names) as a
// list's reader must get them: each form of list has its own codes, which text
// from uploaders must not be able to inject. Template text is the sysop's and
// is never escaped.
#pragma once

#include <cstddef>
#include <string>

// The form of a list file.
enum class List_Form {
  Mecca,    // display-file source of the BBS: '[' doubled ("[[" is a literal '[')
  MeccaNg,  // the same for the Maximus revival, which reads "|NN" colour codes too: '|' doubled
  Text,     // plain text: bytes as in the catalogue
  Html,     // & < > " ' as entities, UTF-8
  Json,     // a JSON string's content, UTF-8
};

// The character set of the catalogues and the area file.
enum class Charset { Cp437, Latin1, Utf8 };

// How values are written into one list: its form and the BBS's character set.
struct List_Style {
  List_Form form = List_Form::Mecca;
  Charset charset = Charset::Cp437;
};

// The form or character set named by a setting's value (any case); false for
// an unknown name.
bool Parse_List_Form(const std::string& word, List_Form& form);
bool Parse_Charset(const std::string& word, Charset& charset);

// A value escaped for the style's form. Every form turns bytes below 32 into
// blanks (a description is one line, and control bytes drive terminals); HTML
// and JSON also convert the text to UTF-8.
std::string Escape_Value(const std::string& text, const List_Style& style);

// The text converted to UTF-8; bytes that are no UTF-8 in a UTF-8 text become
// U+FFFD.
std::string To_Utf8(const std::string& text, Charset charset);

// The number of characters of a text in the character set, and the text cut
// to at most `n` characters (never inside a UTF-8 sequence).
size_t Char_Count(const std::string& text, Charset charset);
std::string Cut_Chars(const std::string& text, size_t n, Charset charset);
