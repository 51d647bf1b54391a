// File names for downloads. The name a page or server suggests is outside
// input: it must land inside the download folder, under a name of its own.
#pragma once

#include <string>
#include <string_view>

namespace varnel::host {

// The suggested name reduced to a plain base name: what follows the last "/"
// or "\", as valid UTF-8 (U+FFFD for each ill-formed sequence), without
// characters that do not show (controls, NUL included, format characters such
// as direction overrides and zero-width ones, other default-ignorables), leading
// dots or surrounding blanks, and short enough to number. "download" when
// nothing is left ("..", "a/", "").
std::string safe_download_name(std::string_view suggested);

// The n-th alternative for a taken name: "report (2).pdf"; n 0 is the name.
std::string numbered_download_name(std::string_view name, int n);

} // namespace varnel::host
