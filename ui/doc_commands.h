// The manuals under the start folder and the maker's web page, opened by the
// desktop service (no shell, no command line).
#pragma once

#include <string>

namespace varnok {

inline constexpr const char* kWebPageKey = "Varnok";
inline constexpr const char* kWebPageValue = "web page";
inline constexpr const char* kDefaultWebPage = "https://www.varnok.example/";

// which 1: the English manual "doc/man.pdf", else the Chinese "doc/man_ch.pdf".
std::string manual_path(int which);
void open_manual(int which);
// The stored address, or the default while none is stored.
std::string web_page_address();
void visit_website();

// Commands 280 (English manual), 293 (Chinese manual) and 285 (web page).
void documentation_command(int code);
void web_page_command(int code);

}  // namespace varnok
