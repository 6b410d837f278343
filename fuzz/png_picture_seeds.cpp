// Writes the seed corpus of the PNG decoder's fuzz target: files our writers make.
#include "cg/codecs/cg_decoder.h"
#include "picture_fuzz_common.h"

int main(int argc, char** argv) { return picturefuzz::WritePictureSeeds(PNG, argc, argv); }
