#pragma once
// Base64 decoding (RFC 4648, standard alphabet, "=" padding), strict: any
// character outside the alphabet, a misplaced "=", or a length that is not a
// multiple of four makes the text invalid.
//
//   std::optional<AnsiString> bytes = DecodeBase64("Zm9v");   // "foo"

#include <optional>

#include "core/ansistring.h"

std::optional<AnsiString> DecodeBase64(const AnsiString& AText);
