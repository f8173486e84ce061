// File-dialog filters: the kit names its filters in the original platform's form
// ("Description|pattern;pattern|...||"); Qt's file dialog takes "Description (pattern
// pattern);;...". On this platform "*.*" would hide every name without a dot (a program
// file "noext_program"), so a "*.*" pattern, which always meant every file, becomes "*".
#pragma once

#include <string>
#include <string_view>

namespace kv::ui {

// The Qt form of a filter given in the platform's form (UTF-8 in and out). A description
// that ends in a parenthesised pattern list ("All Files (*.*)") shows the patterns the
// dialog really applies instead ("All Files (*)"); one without gets them appended. The
// list ends at the first empty description ("||") or at the end of the text.
std::string QtFileFilter(std::string_view filter);

}  // namespace kv::ui
