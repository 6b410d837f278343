// Writes the seed corpus of the back log image's fuzz target: images of
// lists made through the list itself.
#include <string>

#include "adv/adv_log_list.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    gorsk::CADVLogList list;
    if (!fuzzsupport::WriteSeed(argv[1], "empty", list.MakeImage())) return 1;
    list.AddText("first", "a");
    list.NewLine();
    list.AddText("second", "a");
    list.AddPair("voice", "v001");
    list.AddText("\x88\xA1", "b");
    list.NewEntry();
    if (!fuzzsupport::WriteSeed(argv[1], "entries", list.MakeImage())) return 1;
    list.SetEnabled(false);
    return fuzzsupport::WriteSeed(argv[1], "disabled", list.MakeImage()) ? 0 : 1;
}
