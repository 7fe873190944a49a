#pragma once
// Paths handed over as text (Copy Path, the plain text of Copy File): one path a line, in a
// form that pastes safely and means exactly the path's bytes. A path of printable UTF-8 is
// written as it is. One holding a control character (a line feed would run the rest of the
// name as a second command in a terminal), a character that reorders text (a right-to-left
// override), or bytes that are not UTF-8 is written quoted the way `ls` and file managers'
// terminals write such names: $'…', with \t, \n, \r, \\, \' and \xHH for every other such
// byte, which a shell reads back to the same bytes.
#include <string>
#include <string_view>
#include <vector>

namespace cratel::desktop::PathText {

std::string pastable(std::string_view path);
// Each path pastable, one a line.
std::string pastable(const std::vector<std::string>& paths);

}  // namespace cratel::desktop::PathText
