/*
 * Defines the one global record, which starts with three empty texts.
 */
#include "shared/program_info_rec.h"

TProgramInfoRec ProgramInfoRec;
