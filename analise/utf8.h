// Names from the command line (file names above all) are bytes: they need not be UTF-8. The
// outputs that must be (JSON, the pictures' text) take them through TXT_Utf8.
#pragma once

#include <string>

// s with every byte that does not begin a well-formed UTF-8 sequence (Unicode's definition: no
// overlong form, no surrogate, nothing above U+10FFFF, no cut sequence) replaced by U+FFFD, the
// replacement character; a well-formed s comes back as it is.
std::string TXT_Utf8(const std::string& s);
