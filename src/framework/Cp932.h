// Code page 932 at the file and device boundary. CString holds UTF-8; where a length, a field width or a
// file is defined in code-page-932 bytes, convert with these. A character code page 932 cannot hold
// (or a byte sequence that is not valid input) becomes '?'. Decoding follows the Windows table: 0x8160
// reads as U+FF5E, and U+301C, U+FF5E both write as 0x8160, so bytes read and written again are unchanged.
#pragma once

#include <string>

#include "FwString.h"

// Bytes the text takes in code page 932.
int AfxCp932Length(const CString& text);
// The text as code-page-932 bytes.
std::string AfxToCp932(const CString& text);
// Text from code-page-932 bytes; length -1 reads up to the first NUL.
CString AfxFromCp932(const char* bytes, int length = -1);
