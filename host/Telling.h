#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

/// Keeps the names of the files that the run was given, which a message may begin with in any case. UI thread, before
/// the first message.
void setTypedNames(std::vector<std::filesystem::path> names);

/// The line that standard error gets for a message of the program: "yx3d-host: " and the message, which goes on in
/// lower case as such lines do. The same sentence in a window begins with a capital, so only a first word that is
/// plainly a word of the sentence is lowered: not a name such as "VR View" or "Merge Meshes", and not a file as it
/// was typed. Any thread.
std::string messageLine(std::string_view message);

} // namespace Host
