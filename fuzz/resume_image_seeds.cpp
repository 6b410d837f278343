// Writes the seed corpus of the resume loader's fuzz target into the folder
// named by its argument: the image the fuzz program saves inside a nested
// call, and the same image with its comments replaced.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "resume_image_machine.h"
#include "vm/memory_storage.h"
#include "vm/resume.h"
#include "vm/vm.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    fuzzsupport::InstallQuietDialogs();
    const std::string folder = argv[1];
    const std::vector<uint8_t> saved = resumefuzz::RunAndTakeSavedImage();
    if (saved.empty()) {
        std::fprintf(stderr, "the program saved no image\n");
        return 1;
    }
    // The header of a saved image without comments is tag, version, key and
    // a count of 0; a commented one has the same body after its texts.
    const size_t header = 4 + 4 + 4 + 4;
    fileimage::CFileImageMaker commented;
    commented.WriteString("RSM");
    commented.WriteInt32(14);
    commented.WriteString("key");
    commented.WriteInt32(2);
    commented.WriteString("chapter 1");
    commented.WriteString("");
    commented.WriteBytes(saved.data() + header, static_cast<int64_t>(saved.size() - header));
    // A seed the fuzz machine refuses would only exercise the header checks.
    vant3vm::CStrellVM* vm = resumefuzz::GetMachine();
    vant3vm::CResumeFile file;
    if (!vm || !vm->GetMemoryStorage().Write("<memory>in", saved, false) ||
        !file.Load("<memory>in", *vm, "key", vm->GetMemoryStorage())) {
        std::fprintf(stderr, "the fuzz machine does not load the saved image\n");
        return 1;
    }
    const bool ok = fuzzsupport::WriteSeed(folder, "saved", saved) &&
                    fuzzsupport::WriteSeed(folder, "commented", commented.GetVector());
    return ok ? 0 : 1;
}
