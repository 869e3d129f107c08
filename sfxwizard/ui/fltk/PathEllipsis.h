#pragma once

#include <functional>
#include <string>
#include <string_view>

// Shortens a text that ends in a path so that it fits nMaxWidth: characters
// in the middle give way to "...", keeping the start of the text and as much
// as possible of the part from the last separator ('/' or '\') on. A text
// that fits comes back unchanged. `measure` gives a text's width.
[[nodiscard]] std::string ShortenPathInMiddle(std::string_view text, double dMaxWidth,
                                              const std::function<double(std::string_view)>& measure);
