// The name Begin Make gives its file on disk, in the user's character encoding, and the one make
// that the dialog and the command line share.
#pragma once

#include <string>
#include <string_view>

#include "shared/program_info_rec.h"

// `typed` (code page 437 bytes, one per character) as the current LC_CTYPE locale spells it:
// in UTF-8 "B" 0x82 becomes "Bé". Bytes below 0x80 stay as they are; a character that the
// locale's character set cannot show (all of them beyond ASCII in the C locale) keeps its byte.
std::string DiskFileName(std::string_view typed);

// Begin Make without its notice: today's year, NAME.PAS under its DiskFileName, the text with
// the name's bytes as typed. Fails as RunMakeProgram does.
void MakeProgramFile(TProgramInfoRec& rec);
