// Writes the seed corpus of the TextFile readers' fuzz target: files the
// library's own writer leaves, lines of text with and without two-byte
// characters, and a text saved whole.
#include <string>

#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "shell/libraries/os/text_file_library.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const testsupport::CTempDir dir;
    mainsystem::SetGameFolder(dir.InternalPath());
    textfile::CreateTextFile();
    const int32_t id = textfile::OpenForWrite("lines.txt");
    const bool written = id >= 0 && textfile::WriteLine(id, "name=\x82\xa0\x82\xa2") &&
                         textfile::WriteLine(id, "score=120") && textfile::Write(id, "last\nline") &&
                         textfile::Close(id) && textfile::SaveText("whole.txt", "one\ntwo\n\nfour");
    textfile::DestroyTextFile();
    const bool ok = written && fuzzsupport::WriteSeed(argv[1], "lines", dir.ReadFile("lines.txt")) &&
                    fuzzsupport::WriteSeed(argv[1], "whole", dir.ReadFile("whole.txt"));
    return ok ? 0 : 1;
}
